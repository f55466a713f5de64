#include "docs_ui/docs_panel.h"

namespace orvi {

// Placeholder until the document panel lands.
void docs_panel(const ui::RepaintHandle&, std::vector<std::filesystem::path>&, const Shared<DocJobList>&,
                std::unique_ptr<PdfViewer>&) {}
void job_list(const DocJob&) {}

} // namespace orvi
