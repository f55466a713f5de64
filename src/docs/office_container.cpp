/*
 * Decides from a file's first bytes, and for ZIP files from the entry names as well, whether the
 * content fits the extension. check_office_container finds the extension in container_table, reads
 * the head through a Reader and, for the two ZIP kinds, has zip_entry_names list the central
 * directory. Entry contents are not unpacked or looked at. A file that cannot be opened gives the
 * system's message; a wrong signature or a malformed directory gives the text about a damaged or
 * wrong file.
 */
#include "docs/office_container.h"

#include "base/fs_path.h"
#include "docs/job_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace orvi {

namespace fs = std::filesystem;

namespace {

enum class Container { Package, OpenDocument, Ole2, Rtf, Text };

struct ContainerRow {
    std::string_view extension;
    Container container;
    std::string_view main_folder; // for a package: the folder of its main part
};

// Extensions stand here in lower case without the dot, the form check_office_container brings a
// name into before the lookup. A package row needs a folder ending in "/", as holds_under compares
// plain prefixes.
constexpr ContainerRow container_table[] = {
    {"docx", Container::Package, "word/"}, {"docm", Container::Package, "word/"},
    {"xlsx", Container::Package, "xl/"},   {"xlsm", Container::Package, "xl/"},
    {"pptx", Container::Package, "ppt/"},  {"pptm", Container::Package, "ppt/"},
    {"odt", Container::OpenDocument, ""},  {"ods", Container::OpenDocument, ""},
    {"odp", Container::OpenDocument, ""},  {"doc", Container::Ole2, ""},
    {"xls", Container::Ole2, ""},          {"ppt", Container::Ole2, ""},
    {"rtf", Container::Rtf, ""},           {"csv", Container::Text, ""},
};

// Holds no zero byte, so the string_view built from the literal spans all eight bytes.
constexpr std::string_view ole2_signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t eocd_size = 22;
constexpr std::size_t max_zip_comment = 0xFFFF;
// An Office package's directory holds a few hundred entries; a larger one is not read.
constexpr std::uint64_t max_central_directory = 64 << 20;

// Reads a little-endian number of up to four bytes: 34 12 with width 2 gives 0x1234. It does not
// check the range, so the caller must know that at + width lies inside bytes. The cast to unsigned
// char keeps bytes above 0x7F from being sign-extended.
std::uint32_t le(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct Reader {
    std::ifstream in;
    std::uint64_t size = 0;

    std::optional<std::string> read(std::uint64_t at, std::uint64_t count) {
        // Compared by subtraction because at + count could wrap around. Offsets and sizes taken
        // from the file itself pass through here, so this also bounds the allocation below by the
        // file's size.
        if (at > size || count > size - at)
            return std::nullopt;
        std::string bytes(static_cast<std::size_t>(count), '\0');
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(count)))
            return std::nullopt;
        return bytes;
    }
};

// The entry names of a ZIP archive's central directory; none when it is no readable ZIP.
std::optional<std::vector<std::string>> zip_entry_names(Reader& file) {
    // The end record is 22 bytes plus a comment of at most 65535, so it must start within the last
    // 65557 bytes.
    std::uint64_t tail_size = std::min<std::uint64_t>(file.size, eocd_size + max_zip_comment);
    auto tail = file.read(file.size - tail_size, tail_size);
    if (!tail || tail->size() < eocd_size)
        return std::nullopt;
    // The end record is the last "PK\5\6" whose comment runs exactly to the end of the file.
    std::size_t at = tail->size() - eocd_size;
    while (true) {
        // With a 3-byte comment the record starts 25 bytes before the end, and 25 = 22 + 3
        // matches. The length test passes over the same four bytes turning up by chance inside a
        // comment.
        if (tail->compare(at, 4, "PK\x05\x06") == 0 && at + eocd_size + le(*tail, at + 20, 2) == tail->size())
            break;
        if (at == 0)
            return std::nullopt;
        --at;
    }
    std::uint64_t entries = le(*tail, at + 10, 2);
    std::uint64_t cd_size = le(*tail, at + 12, 4);
    std::uint64_t cd_offset = le(*tail, at + 16, 4);
    if (cd_size > max_central_directory)
        return std::nullopt;
    auto cd = file.read(cd_offset, cd_size);
    if (!cd)
        return std::nullopt;
    std::vector<std::string> names;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        // A directory entry has 46 fixed bytes before its name. An entry count larger than the
        // directory really holds ends here instead of reading past the buffer.
        if (pos + 46 > cd->size() || cd->compare(pos, 4, "PK\x01\x02") != 0)
            return std::nullopt;
        std::size_t name_length = le(*cd, pos + 28, 2);
        std::size_t extra = le(*cd, pos + 30, 2);
        std::size_t comment = le(*cd, pos + 32, 2);
        if (pos + 46 + name_length > cd->size())
            return std::nullopt;
        names.push_back(cd->substr(pos + 46, name_length));
        // Extra field and comment are skipped unchecked; if they run past the end, the check at
        // the top of the next round catches it.
        pos += 46 + name_length + extra + comment;
    }
    return names;
}

bool holds(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The name must be longer than the folder: "word/document.xml" counts for "word/", a bare "word/"
// entry does not.
bool holds_under(const std::vector<std::string>& names, std::string_view folder) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.size() > folder.size() && n.starts_with(folder); });
}

} // namespace

std::expected<void, std::string> check_office_container(const fs::path& path) {
    std::string ext = path_to_utf8(path.extension());
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    const ContainerRow* row = nullptr;
    for (const ContainerRow& r : container_table)
        if (r.extension == ext)
            row = &r;
    // An extension missing from the table passes too, so this check rejects nothing it does not
    // know.
    if (!row || row->container == Container::Text)
        return {};

    Reader file;
    std::error_code ec;
    file.size = fs::file_size(path, ec);
    if (ec)
        return std::unexpected(unreadable_text(path, ec.message()));
    file.in.open(path, std::ios::binary);
    if (!file.in)
        return std::unexpected(unreadable_text(path, std::strerror(errno)));

    // Stays false unless a case proves the content, so a failed read or an empty file ends in the
    // error below.
    bool right = false;
    auto head = file.read(0, std::min<std::uint64_t>(file.size, 8));
    switch (row->container) {
    case Container::Ole2:
        right = head && *head == ole2_signature;
        break;
    case Container::Rtf:
        right = head && head->starts_with("{\\rtf");
        break;
    case Container::Package:
    case Container::OpenDocument:
        if (head && head->starts_with("PK\x03\x04")) {
            auto names = zip_entry_names(file);
            right = names && (row->container == Container::Package
                                  ? holds(*names, "[Content_Types].xml") && holds_under(*names, row->main_folder)
                                  : holds(*names, "mimetype") && holds(*names, "content.xml"));
        }
        break;
    case Container::Text:
        break;
    }
    if (right)
        return {};
    return std::unexpected(
        fmt::format("Không mở được {}: file hỏng hoặc không phải file .{}", path_to_utf8(path.filename()), ext));
}

} // namespace orvi
