/*
 * Turns the text layer of a PDF into a .docx of plain paragraphs held in memory until it is
 * complete. The job reads the input once; qpdf parses those bytes to report unreadable files and
 * count the pages, then poppler parses the same bytes for the text. Each page's text is split at
 * line feeds into paragraphs, wrapped in fixed XML and zipped. The output file is created only
 * after some page has proved to hold visible text, so a scan leaves nothing behind.
 */
#include "docs/word_document.h"

#include "base/text.h"
#include "base/utf8.h"
#include "docs/job_input.h"
#include "docs/job_output.h"
#include "docs/output_path.h"
#include "docs/pdf_document.h"
#include "pdfengine/poppler_setup.h"
#include "docs/zip_writer.h"

#include <fmt/format.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>

namespace orvi {

namespace fs = std::filesystem;

namespace {

// Each part starts with this text; XML allows nothing, not even a space, before the declaration.
constexpr std::string_view xml_declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

constexpr std::string_view content_types_tail =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The target is relative to the package root and must name the same part as the content type
// override above and the zip entry in word_package.
constexpr std::string_view relationships_tail =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Leaves the document and body elements open; document_tail closes them, after the section
// properties that must come last in the body.
constexpr std::string_view document_head =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";

// A4 portrait in twentieths of a point, 2 cm margins.
constexpr std::string_view document_tail =
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" )"
    R"(w:header="709" w:footer="709" w:gutter="0"/></w:sectPr></w:body></w:document>)";

constexpr std::string_view page_break = R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
constexpr std::string_view no_text_layer =
    "PDF này không có lớp chữ (có thể là ảnh quét), chưa chuyển được sang Word";

// XML 1.0 forbids most characters below 0x20, and a single one would make the part malformed. Tab
// is kept; line feeds have already been consumed by the split in word_body.
bool is_removed_control(char32_t c) { return (c <= 0x1F && c != 0x09) || (c >= 0x7F && c <= 0x9F); }

// Without xml:space="preserve", leading spaces, and with them simple indentation, could be lost
// when the document is opened.
void append_line(std::string& body, std::u32string_view line) {
    while (!line.empty() && is_white_space(line.back()))
        line.remove_suffix(1);
    // A blank line still becomes a paragraph, so vertical gaps in the page text survive.
    if (line.empty()) {
        body += "<w:p/>";
        return;
    }
    body += R"(<w:p><w:r><w:t xml:space="preserve">)";
    for (char32_t c : line)
        if (!is_removed_control(c))
            body += xml_escape_char(c);
    body += "</w:t></w:r></w:p>";
}

bool has_visible_text(const std::string& text) {
    for (char32_t c : decode_utf8(text))
        if (!is_white_space(c))
            return true;
    return false;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Each page's text from poppler; a page it cannot give comes out empty.
std::vector<std::string> page_texts_of(const std::string& bytes, std::size_t page_count) {
    prepare_poppler();
    // Sized by qpdf's count, so the result has one entry per page whatever poppler finds: with 5
    // pages here and 3 in poppler, the last two stay empty.
    std::vector<std::string> texts(page_count);
    // Read once by the job: the size is within max_job_input_bytes, which fits poppler's int.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    // A locked document cannot be asked for its pages.
    if (!doc || doc->is_locked())
        return texts;
    // The clamp to 0 comes before the cast, since a negative count would become a huge unsigned
    // one.
    std::size_t shown = std::min<std::size_t>(page_count, static_cast<std::size_t>(std::max(doc->pages(), 0)));
    for (std::size_t i = 0; i < shown; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(static_cast<int>(i)));
        if (!page)
            continue;
        // The byte array has no terminating zero, so its size is passed along.
        poppler::byte_array utf8 = page->text().to_utf8();
        texts[i] = lossy_utf8(std::string_view(utf8.data(), utf8.size()));
    }
    return texts;
}

} // namespace

// Escaping one character at a time cannot escape twice: the literal text "&lt;" becomes "&amp;lt;"
// and shows as written.
std::string xml_escape_char(char32_t c) {
    switch (c) {
    case U'"':
        return "&quot;";
    case U'&':
        return "&amp;";
    case U'<':
        return "&lt;";
    case U'>':
        return "&gt;";
    default: {
        std::string out;
        append_utf8(out, c);
        return out;
    }
    }
}

// "a\nb" gives two paragraphs, "a\n" gives one and an empty one, and an empty page gives a single
// empty paragraph, so each page contributes at least one.
std::string word_body(const std::vector<std::string>& page_texts) {
    std::string body;
    for (std::size_t page = 0; page < page_texts.size(); ++page) {
        if (page > 0)
            body += page_break;
        std::u32string text = decode_utf8(page_texts[page]);
        std::u32string_view rest = text;
        while (true) {
            // Without a further line feed, find returns npos and substr takes the whole remainder
            // as the last line.
            std::size_t feed = rest.find(U'\n');
            append_line(body, rest.substr(0, feed));
            if (feed == std::u32string_view::npos)
                break;
            rest.remove_prefix(feed + 1);
        }
    }
    return body;
}

std::vector<std::uint8_t> word_package(const std::vector<std::string>& page_texts) {
    std::string document = fmt::format("{}{}{}{}", xml_declaration, document_head, word_body(page_texts),
                                       document_tail);
    std::vector<ZipEntry> entries{
        {"[Content_Types].xml", bytes_of(fmt::format("{}{}", xml_declaration, content_types_tail))},
        {"_rels/.rels", bytes_of(fmt::format("{}{}", xml_declaration, relationships_tail))},
        {"word/document.xml", bytes_of(document)},
    };
    return build_zip(entries);
}

JobOutcome job_pdf_to_word(const fs::path& input) {
    auto bytes = read_job_input(input);
    if (!bytes)
        return std::unexpected(bytes.error());
    std::size_t page_count = 0;
    {
        // The object model classifies unreadable and encrypted files; poppler cannot tell them apart.
        auto pdf = open_pdf_bytes(input, *bytes);
        if (!pdf)
            return std::unexpected(pdf.error());
        try {
            page_count = pdf_page_count(**pdf);
        } catch (const std::exception& e) {
            return std::unexpected(pdf_error_reason(e));
        }
    }
    std::vector<std::string> texts = page_texts_of(**bytes, page_count);
    bool any_text = false;
    for (const std::string& text : texts)
        any_text = any_text || has_visible_text(text);
    if (!any_text)
        return std::unexpected(std::string(no_text_layer));

    std::vector<std::uint8_t> package = word_package(texts);
    auto output = create_unique_output(parent_dir_or_dot(input), file_stem_or_default(input), "docx");
    if (!output)
        return std::unexpected(output.error());
    PendingOutput pending(*output);
    auto written =
        write_output_bytes(*output, std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));
    if (!written)
        return std::unexpected(written.error());
    // Reached only once the write has succeeded; an earlier return leaves the output unconfirmed.
    pending.keep();
    return JobSuccess{*output, fmt::format("{} trang · {} · giữ chữ, không giữ bố cục phức tạp", page_count,
                                           format_size(*written))};
}

} // namespace orvi
