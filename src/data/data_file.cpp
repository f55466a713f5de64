#include "data/data_file.h"

#include "data/share_token.h"
#include "sys/files.h"
#include "sys/user_dirs.h"

#include <string>
#include <system_error>

namespace orvi {

namespace {

// Moves the file to the first free name of data.json.bad, data.json.bad1, data.json.bad2, …
// Never replaces anything: an older set-aside file is as much the user's as this one.
void set_aside(const std::filesystem::path& file) {
    for (int n = 0; n < 10000; ++n) {
        std::filesystem::path target = file;
        target += n == 0 ? std::string(".bad") : ".bad" + std::to_string(n);
        sys::CreateResult moved = sys::rename_no_replace(file, target);
        if (moved.outcome != sys::CreateOutcome::Exists)
            return;
    }
}

} // namespace

std::filesystem::path data_file_path() { return sys::config_dir() / "Orvi" / "data.json"; }

Data load_data() { return load_data(data_file_path()); }

Data load_data(const std::filesystem::path& file) {
    sys::ReadResult read = sys::read_whole_file(file);
    if (read.outcome == sys::ReadOutcome::Missing)
        return Data{};
    if (read.outcome == sys::ReadOutcome::Read) {
        if (auto data = parse_data(read.bytes)) {
            open_share_token(data->settings);
            return std::move(*data);
        }
    }
    set_aside(file);
    return Data{};
}

void save_data(const Data& data) { save_data(data, data_file_path()); }

void save_data(const Data& data, const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);

    Data written = data;
    written.settings.share_token = sealed_share_token(data.settings);
    std::string bytes = serialize_data(written);

    std::filesystem::path temp = file;
    temp.replace_extension("tmp");
    if (!sys::write_file_synced(temp, bytes))
        return;
    (void)sys::rename_replacing(temp, file);
}

} // namespace orvi
