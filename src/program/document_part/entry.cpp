// The entry of orvi-documents.so: the document part's table over the functions linked into it.

#include "docs/tool_job.h"
#include "pdfview/page_render.h"
#include "pdfview/page_texts.h"
#include "pdfview/save_edits.h"
#include "program/document_part/document_part.h"

extern "C" __attribute__((visibility("default"))) const orvi::DocumentPart* orvi_document_part() {
    static constexpr orvi::DocumentPart part{
        &orvi::run_tool_job,
        &orvi::render_pages,
        &orvi::extract_page_texts,
        &orvi::save_edits_worker,
    };
    return &part;
}
