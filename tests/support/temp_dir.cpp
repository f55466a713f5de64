/*
 * Gives each test a folder of its own, and small helpers to write, read and list files in it byte
 * for byte. The helpers throw when something fails, so a broken setup ends the test, while the
 * cleanup in the destructor ignores its errors.
 */
#include "support/temp_dir.h"

#include "base/fs_path.h"

#include <algorithm>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace orvi::testing {

TempDir::TempDir() {
    // A random name created in one step: create_directory fails on a name that is already taken.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uniform_int_distribution<std::uint64_t> digits(0, 0xFFFFFFFFFFull);
        std::filesystem::path candidate = base / ("orvi-test-" + std::to_string(digits(random)));
        std::error_code ec;
        // The result is false both for a taken name and for an error, and either way the loop
        // draws another number. A base folder that cannot be written to therefore ends in the
        // throw after 100 tries.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be created");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken its own rights to the folder away, and without them remove_all could
    // not delete the entries.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entry_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(path_to_utf8(entry.path().filename()));
    // directory_iterator promises no order, so tests could not compare the list without this.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace orvi::testing
