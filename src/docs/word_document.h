#pragma once
// The Word document written by PDF to Word: a three-part Office Open XML package of plain
// paragraphs, one page break between the PDF's pages.

#include "docs/job_outcome.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// One character (a Unicode scalar value) as XML content: the double quote, ampersand, less-than
// and greater-than as entities, everything else, the apostrophe included, as its UTF-8 bytes.
std::string xml_escape_char(char32_t c);

// The body paragraphs of word/document.xml for the pages' texts (page breaks between pages).
std::string word_body(const std::vector<std::string>& page_texts);

// The .docx bytes: [Content_Types].xml, _rels/.rels and word/document.xml, zipped in that order.
std::vector<std::uint8_t> word_package(const std::vector<std::string>& page_texts);

// The pages' text layer as a .docx beside the source, named after the source's stem.
JobOutcome job_pdf_to_word(const std::filesystem::path& input);

} // namespace orvi
