/*
 * Loads a PDF into memory, adds the marks to its pages, rebuilds the page tree in the wanted order
 * and writes the result out as one block of bytes. The copy function first claims a file name and
 * then runs the same save that a caller can start directly. Inside, the order is fixed: collect
 * page ids, work out all mark content, embed the font, update the pages, rebuild the tree, write.
 * Page ids tie these steps together, since the objects behind them are changed and replaced on the
 * way. Failures travel as text in std::expected, and exceptions are turned into that form before
 * they leave the save.
 */
#include "pdfedit/edited_pdf.h"

#include "base/fs_path.h"
#include "docs/job_input.h"
#include "docs/job_output.h"
#include "docs/output_path.h"
#include "docs/pdf_limits.h"
#include "pdfedit/font_objects.h"
#include "pdfedit/mark_content.h"
#include "pdfedit/page_attrs.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <optional>
#include <set>
#include <stdexcept>

namespace orvi {

namespace fs = std::filesystem;

namespace {

constexpr const char* password_text = "PDF có mật khẩu, chưa hỗ trợ";

std::string unreadable(std::string_view reason) { return fmt::format("Không đọc được PDF: {}", reason); }

// A page's new content, worked out before any object of the document changes.
struct RecordedPage {
    // An id rather than a handle, so that the page is looked up afresh when the update runs.
    QPDFObjGen id;
    PageMarkContent marks;
};

bool has_typed_text(const PageAnnotations& annotations) {
    for (const auto& [page, marks] : annotations)
        for (const Annotation& mark : marks)
            if (std::holds_alternative<Annotation::TypedText>(mark.mark))
                return true;
    return false;
}

QPDFObjectHandle new_stream(QPDF& pdf, const std::string& content) {
    // PDF allows streams only as indirect objects, so a content array can hold nothing but
    // references to them.
    return pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content));
}

QPDFObjectHandle page_dictionary(QPDF& pdf, QPDFObjGen id) {
    QPDFObjectHandle page = pdf.getObjectByObjGen(id);
    // The exception ends the whole edit and reaches the user as the save's error text.
    if (!page.isDictionary())
        throw std::runtime_error(fmt::format("page object {} {} R is not a dictionary", id.getObj(), id.getGen()));
    return page;
}

// The page's own content streams, in order.
std::vector<QPDFObjectHandle> old_contents(QPDFObjectHandle page) {
    // The key holds either an array of streams or a reference to a single one. A page with neither
    // yields an empty list and gets only the marks.
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray())
        return contents.getArrayAsVector();
    if (contents.isIndirect() && !contents.isNull())
        return {contents};
    return {};
}

// The old content runs inside "q" … "Q", so whatever graphics state it leaves behind is gone
// before the marks are drawn.
void update_page(QPDF& pdf, const RecordedPage& recorded, std::optional<QPDFObjGen> font, QPDFObjGen highlight_state) {
    QPDFObjectHandle page = page_dictionary(pdf, recorded.id);
    // The dictionary may come from a parent node or be shared with other pages, so the page gets a
    // copy to add names to. The copy covers the top level only: nested dictionaries such as /Font
    // are still the shared ones when they are handed on.
    auto inherited = inherited_page_attr(pdf, recorded.id, "/Resources");
    QPDFObjectHandle resources =
        inherited && inherited->isDictionary() ? inherited->shallowCopy() : QPDFObjectHandle::newDictionary();
    if (recorded.marks.uses_font && font)
        set_dict_reference(pdf, resources, "/Font", mark_font_resource, *font);
    if (recorded.marks.uses_highlight)
        set_dict_reference(pdf, resources, "/ExtGState", highlight_state_resource, highlight_state);

    QPDFObjectHandle contents = QPDFObjectHandle::newArray();
    // The streams of a content array are read as one sequence, so a state saved here can be
    // restored in a later stream. No "Q" is appended in this function, so it has to come with the
    // marks' content.
    contents.appendItem(new_stream(pdf, "q\n"));
    for (QPDFObjectHandle& old : old_contents(page))
        contents.appendItem(old);
    contents.appendItem(new_stream(pdf, recorded.marks.content));
    // The resources now sit on the page itself, so the tree rebuild finds the key present and
    // doesn't replace it with the inherited one.
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", contents);
}

// A new page tree in the arranger's order; every page carries its own resources, boxes and
// rotation, since it no longer inherits them from the old tree.
QPDFObjectHandle rebuild_page_tree(QPDF& pdf, const std::vector<QPDFObjGen>& pages,
                                   std::span<const PageOrderEntry> page_order) {
    // The node is created empty because the pages need its reference as their parent; its own keys
    // follow once the kids are known.
    QPDFObjectHandle tree = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    // Every copy is made before the first replacement, so each reads the tree as it was.
    std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>> copies;
    for (const PageOrderEntry& entry : page_order) {
        // Page numbers start at 1, so 0 and numbers past the end are skipped before the index is
        // formed.
        if (entry.page < 1 || entry.page > pages.size())
            continue;
        QPDFObjGen id = pages[entry.page - 1];
        // Each entry gets its own dictionary, so a page listed twice can have a different rotation
        // each time.
        QPDFObjectHandle copy = page_dictionary(pdf, id).shallowCopy();
        for (const char* key : {"/Resources", "/MediaBox", "/CropBox"}) {
            // A value on the page itself wins over an inherited one.
            if (copy.hasKey(key))
                continue;
            if (auto value = inherited_page_attr(pdf, id, key))
                copy.replaceKey(key, *value);
        }
        // A page stored at 270 with 180 added gives 450 % 360 = 90. The sum replaces the page's
        // own value and is written even when it is 0.
        int rotate = static_cast<int>((static_cast<unsigned>(page_rotation(pdf, id)) + entry.rotation % 360) % 360);
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
        copy.replaceKey("/Parent", tree);
        copies.emplace_back(id, copy);
    }
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    std::set<QPDFObjGen> met;
    for (auto& [id, copy] : copies) {
        // For the order 2, 1, 2 the first copy of page 2 takes over the original object, so links
        // and bookmarks aimed at it still arrive. The second copy must become a new object,
        // because one object can't stand twice in the tree with two rotations.
        if (met.insert(id).second) {
            pdf.replaceObject(id, copy);
            // The lookup gives a reference to the replaced object; appending the copy itself would
            // place the dictionary directly in the array.
            kids.appendItem(pdf.getObjectByObjGen(id));
        } else {
            kids.appendItem(pdf.makeIndirectObject(copy));
        }
    }
    tree.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    tree.replaceKey("/Kids", kids);
    // The tree is flat, so the number of kids is also the number of pages that /Count must hold.
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    return tree;
}

bool in_source_order(std::span<const PageOrderEntry> page_order, std::size_t page_count) {
    if (page_order.size() != page_count)
        return false;
    // For three pages only 1, 2, 3 passes; 1, 3, 2 fails here and 1, 2 already fails on the size.
    // Added rotations play no part.
    for (std::size_t i = 0; i < page_order.size(); ++i)
        if (page_order[i].page != i + 1)
            return false;
    return true;
}

// Everything after loading; the library's exceptions go up to the caller.
std::expected<std::string, std::string> edited_bytes(QPDF& pdf, std::span<const PageOrderEntry> page_order,
                                                     const PageAnnotations& annotations) {
    // The object model walks the page tree recursively: a tree too deep for that is refused first.
    if (auto tree = check_page_tree(pdf); !tree)
        return std::unexpected(unreadable(tree.error()));
    // Marks and page order both index this list, with page 1 at position 0. It is taken before any
    // change, so the numbers refer to the source's pages.
    std::vector<QPDFObjGen> pages;
    for (const QPDFObjectHandle& page : pdf.getAllPages())
        pages.push_back(page.getObjGen());

    std::optional<TextFont> font;
    // The font is loaded only when some mark needs it, so a missing font can't stop a save that
    // has just strokes and highlights.
    if (has_typed_text(annotations)) {
        auto loaded = load_typed_text_font();
        if (!loaded)
            return std::unexpected(loaded.error());
        font = std::move(*loaded);
    }

    // One map gathers the glyphs of all pages, so the font is embedded once. All content must be
    // produced before the font objects, whose widths and character map are built from the finished
    // map.
    GlyphMap glyphs;
    std::vector<RecordedPage> recorded;
    for (const auto& [page, marks] : annotations) {
        if (marks.empty() || page < 1 || page > pages.size())
            continue;
        QPDFObjGen id = pages[page - 1];
        recorded.push_back({id, page_mark_content(marks, page_box(pdf, id), page_rotation(pdf, id),
                                                  font ? &*font : nullptr, glyphs)});
    }

    std::optional<QPDFObjGen> font_id;
    // Typed text on a skipped page loads the font but leaves the map empty, and then nothing is
    // embedded.
    if (font && !glyphs.empty())
        font_id = add_font_objects(pdf, *font, glyphs);
    QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
    state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    // The lower-case key sets the opacity of fills, the upper-case one that of strokes; both are
    // 35 percent.
    state.replaceKey("/ca", QPDFObjectHandle::newReal(0.35, 2));
    state.replaceKey("/CA", QPDFObjectHandle::newReal(0.35, 2));
    QPDFObjGen state_id = pdf.makeIndirectObject(state).getObjGen();

    // The updates must precede the rebuild, which copies the page dictionaries: this way a page
    // listed twice carries its marks in both copies.
    for (const RecordedPage& page : recorded)
        update_page(pdf, page, font_id, state_id);
    QPDFObjectHandle tree = rebuild_page_tree(pdf, pages, page_order);

    QPDFObjectHandle root = pdf.getTrailer().getKey("/Root");
    if (!root.isIndirect())
        throw std::runtime_error("trailer /Root is not an indirect object");
    root.assertDictionary();
    root.replaceKey("/Pages", tree);
    // Page labels are keyed by position and outline entries may lead to pages left out, so both
    // are dropped once the sequence differs from the source.
    if (!in_source_order(page_order, pages.size())) {
        root.removeKey("/Outlines");
        root.removeKey("/PageLabels");
    }
    // The library keeps its own list of pages, which doesn't notice a tree replaced by hand.
    pdf.updateAllPagesCache();

    // The writer keeps only what the trailer still reaches (old tree nodes, pages left out and an
    // unused graphics state go), and compresses every stream that has no filter yet.
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Streams that already have a filter are passed through as they are, so existing images and
    // fonts aren't re-encoded.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

} // namespace

std::expected<void, std::string> save_edited_pdf(const fs::path& source, std::span<const PageOrderEntry> page_order,
                                                 const PageAnnotations& annotations, const fs::path& output) {
    sys::InputResult read = sys::read_input_file(source, max_job_input_bytes);
    if (read.outcome != sys::InputOutcome::Read)
        return std::unexpected(unreadable(sys::input_failure_reason(read)));

    std::expected<std::string, std::string> bytes;
    try {
        // The library reads objects from the given buffer on demand instead of copying it, so
        // read.bytes must outlive this object; it does, being declared outside the block.
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        std::string description = path_to_utf8(source.filename());
        // The inner handler separates a password error from other parse errors; anything thrown
        // during the later editing goes to the outer one with its own text.
        try {
            pdf.processMemoryFile(description.c_str(), read.bytes.data(), read.bytes.size());
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password)
                return std::unexpected(std::string(password_text));
            return std::unexpected(unreadable(e.getMessageDetail()));
        }
        // A file encrypted with an empty user password opens without an error, so encryption is
        // tested again here.
        if (pdf.isEncrypted())
            return std::unexpected(std::string(password_text));
        if (page_order.empty())
            return std::unexpected(std::string("Không còn trang nào để lưu"));
        bytes = edited_bytes(pdf, page_order, annotations);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (!bytes)
        return std::unexpected(bytes.error());
    // The output is first touched here, when the bytes are complete, so a failed edit leaves an
    // existing file as it was.
    auto written = write_output_bytes(output, *bytes);
    if (!written)
        return std::unexpected(written.error());
    return {};
}

fs::path edited_copy_candidate(const fs::path& source, std::uint64_t n) {
    // The stem stays in the file system's own bytes, so the copy sits beside its source whatever
    // its name holds.
    fs::path name = source.stem().empty() ? fs::path("file") : source.stem();
    // The suffix is joined to the name without a separator: "report.pdf" gives "report (đã
    // sửa).pdf" for 0 and "report (đã sửa 2).pdf" for 2.
    name += path_from_utf8(n == 0 ? std::string(" (đã sửa).pdf") : fmt::format(" (đã sửa {}).pdf", n));
    return source.parent_path() / name;
}

std::expected<fs::path, std::string> save_edited_copy(const fs::path& source,
                                                      std::span<const PageOrderEntry> page_order,
                                                      const PageAnnotations& annotations) {
    auto created = sys::create_first_free([&](std::uint64_t n) { return edited_copy_candidate(source, n); },
                                          sys::NewEntry::File);
    if (!created)
        return std::unexpected(created.error());
    // The file already exists at this point, so the guard must be set up before anything can fail.
    // A return before keep() leaves the claimed file to the guard.
    PendingOutput output(*created);
    auto saved = save_edited_pdf(source, page_order, annotations, *created);
    if (!saved)
        return std::unexpected(saved.error());
    output.keep();
    return *created;
}

} // namespace orvi
