/*
 * Builds the PDFs the document tests work on and asks outside tools about the results. Ordinary
 * documents are assembled through the qpdf library, while the extreme shapes and the random image
 * are written as lists of object texts for raw_pdf, where an object's number is its place in the
 * list, counted from 1. References inside those texts are plain numbers, so adding or moving an
 * object means renumbering them.
 */
#include "docs/pdf_fixtures.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <random>
#include <stdexcept>

namespace orvi::testing {

namespace fs = std::filesystem;

namespace {

// The extra text goes into the page dictionary as it stands, so it must be complete key and value
// pairs.
std::string text_page(int parent, int contents, const std::string& extra = {}) {
    return fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 200 200] /Contents {} 0 R {} >>", parent,
                       contents, extra);
}

// The length counts the content bytes alone, without the line breaks around them: “deep” gives 35.
// The text is not escaped, so it must not hold a lone parenthesis or a backslash.
std::string content_stream(const std::string& text) {
    std::string data = fmt::format("BT /F1 12 Tf 20 100 Td ({}) Tj ET", text);
    return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", data.size(), data);
}

} // namespace

std::string deep_page_tree_pdf(int depth) {
    // 1 catalog, 2 .. depth+1 the nodes, then the page and its content.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    // With depth 3 the nodes are 2, 3 and 4, the page is 5 and its content 6. Node 4 is the last,
    // so its kid is the page, and node 2 is the root, so it gets no /Parent.
    int page = depth + 2;
    for (int node = 2; node <= depth + 1; ++node) {
        int kid = node == depth + 1 ? page : node + 1;
        std::string parent = node == 2 ? "" : fmt::format("/Parent {} 0 R", node - 1);
        objects.push_back(fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 {} >>", kid, parent));
    }
    objects.push_back(text_page(depth + 1, page + 1));
    objects.push_back(content_stream("deep"));
    return raw_pdf(objects);
}

std::string reference_chain_pdf(int length) {
    // 1 catalog, 2 pages, 3 and 4 the pages, 5 the content, 6 .. the chain, the last holding a font.
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        text_page(2, 5, "/Resources 6 0 R"), text_page(2, 5, "/Resources 6 0 R"), content_stream("chain")};
    // The five objects above make the first link object 6, which points to 7. With length 3,
    // objects 6, 7 and 8 point to 7, 8 and 9, and 9 holds the font.
    for (int link = 0; link < length; ++link)
        objects.push_back(fmt::format("<< /Next {} 0 R >>", 7 + link));
    objects.push_back("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    return raw_pdf(objects);
}

std::string nested_array_pdf(int depth) {
    // Depth 3 gives “[[[]]]”.
    std::string nested(static_cast<std::size_t>(depth), '[');
    nested += std::string(static_cast<std::size_t>(depth), ']');
    return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                    text_page(2, 5, "/Deep " + nested), text_page(2, 5), content_stream("nested")});
}

fs::path write_fixture_pdf(const fs::path& path, const FixtureOptions& options) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
    // An indirect object, so all pages refer to one font however many there are.
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    resources.getKey("/Font").replaceKey("/F1", font);
    QPDFObjectHandle media_box = QPDFObjectHandle::parse("[0 0 612 792]");
    if (options.inherited) {
        pages.replaceKey("/MediaBox", media_box);
        pages.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (int k = 1; k <= options.pages; ++k) {
        std::string content;
        if (options.no_text) {
            content = "0.5 g 72 72 300 300 re f\n";
        } else {
            // The pattern is known only at run time, hence fmt::runtime. A stray brace in it makes
            // fmt throw, and the result enters the content unescaped.
            std::string text = fmt::format(fmt::runtime(options.page_text), k);
            content = fmt::format("BT /F1 12 Tf 72 720 Td ({}) Tj ET\n", text);
        }
        // Lines that start with % are comments in a content stream, so the padding adds size but
        // draws nothing.
        if (options.bloated)
            for (int pad = 0; pad < 2000; ++pad)
                content += fmt::format("% filler line {} of page {} for the compressor\n", pad, k);
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/Contents", stream);
        if (!options.inherited) {
            page.replaceKey("/MediaBox", media_box);
            page.replaceKey("/Resources", resources);
        }
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    // The page tree is filled by hand, so /Count has to match the number of kids added above.
    pages.replaceKey("/Kids", kids);
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(options.pages));
    // An outline, so that tests can see it does not reach the outputs.
    QPDFObjectHandle outlines =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>"));
    pdf.getRoot().replaceKey("/Outlines", outlines);

    QPDFWriter writer(pdf, path.c_str());
    // A fixed file ID instead of a generated one, so that it does not differ from run to run.
    writer.setStaticID(true);
    // The writer would otherwise compress the streams itself, and the padding would hardly show in
    // the file size.
    if (options.bloated) {
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_disable);
    }
    writer.write();
    return path;
}

fs::path encrypt_fixture(const fs::path& in, const fs::path& out) {
    auto result = run({"qpdf", "--encrypt", "u", "o", "256", "--", in.string(), out.string()});
    // Throwing stops the test here, before it could go on without an encrypted file. qpdf's exit
    // code for mere warnings is not 0 either and counts as a failure.
    if (result.exit_code != 0)
        throw std::runtime_error("qpdf --encrypt failed: " + result.err);
    return out;
}

int pdfinfo_pages(const fs::path& path) {
    auto result = run({"pdfinfo", path.string()});
    auto at = result.out.find("Pages:");
    if (result.exit_code != 0 || at == std::string::npos)
        return -1;
    // Skips the six characters of “Pages:” and the spaces pdfinfo aligns its values with, then
    // reads to the end of the line.
    at = result.out.find_first_not_of(' ', at + 6);
    auto end = result.out.find('\n', at);
    return std::stoi(result.out.substr(at, end - at));
}

bool qpdf_check_ok(const fs::path& path) {
    auto result = run({"qpdf", "--check", path.string()});
    return result.exit_code == 0;
}

std::string incompressible_pdf(int width, int height) {
    // The seed is fixed and the standard defines this generator's sequence, so the same size gives
    // the same pixels on each run.
    std::mt19937 rng(11);
    std::string pixels(static_cast<std::size_t>(width) * height * 3, '\0');
    for (char& c : pixels)
        c = static_cast<char>(rng());
    std::string text = "BT /F1 12 Tf 20 100 Td (Trang day du) Tj ET";
    // Objects 3 and 4 share content 6 and inherit resources 5 from the tree node. The content
    // draws only text: image 7 is tied to the pages by its /R entry in the resources, not by being
    // painted.
    return orvi::raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] /Resources 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /R 7 0 R >> "
        ">>",
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", text.size(), text),
        fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Length {} >>\nstream\n{}\nendstream",
                    width, height, pixels.size(), pixels),
    });
}

} // namespace orvi::testing
