// The save thread's body, apart from the viewer's own steps: it is the one that reaches qpdf.

#include "pdfview/save_edits.h"

namespace orvi {

void save_edits_worker(Sender<ViewerMsg> messages, std::filesystem::path source,
                       std::vector<PageOrderEntry> page_order, PageAnnotations annotations) {
    auto result = save_edited_copy(source, page_order, annotations);
    messages.send(ViewerMsg{ViewerMsg::Saved{std::move(result)}});
}

} // namespace orvi
