#pragma once
// The saved-data file: where it lives, how it is read and written.

#include "data/data.h"
#include "data/data_json_reader.h"
#include "data/data_json_writer.h"

#include <filesystem>

namespace orvi {

// Orvi/data.json in the user's configuration folder (sys::config_dir). Touches nothing on disk.
std::filesystem::path data_file_path();

// The file's record, or the defaults when it is missing or unreadable. Never fails. A file that
// is there but cannot be read is first set aside as data.json.bad (or .bad1, .bad2, … when that
// name is taken), so that the next save does not destroy what the user had.
Data load_data();
Data load_data(const std::filesystem::path& file);

// Writes the whole record, its access code protected; reports nothing. The bytes go to data.tmp
// beside the file, reach the disk, and only then replace the file, so that a failure at any
// point leaves the previous file whole.
void save_data(const Data& data);
void save_data(const Data& data, const std::filesystem::path& file);

} // namespace orvi
