#pragma once
// The saved-data file: where it lives, how it is read and written.

#include "app/data.h"

#include <filesystem>

namespace orvi {

std::filesystem::path data_file_path();
// The file's record, or the defaults when it is missing or unreadable. Never fails.
Data load_data();
// Writes the whole record; reports nothing.
void save_data(const Data& data);

} // namespace orvi
