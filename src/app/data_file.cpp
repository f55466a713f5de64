#include "app/data_file.h"

namespace orvi {

// Placeholder until the data file lands.
std::filesystem::path data_file_path() { return "Orvi/data.json"; }
Data load_data() { return Data{}; }
void save_data(const Data&) {}

} // namespace orvi
