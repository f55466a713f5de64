#pragma once
// The content-stream text that draws a page's marks in its PDF user space.

#include "pdfedit/annotation.h"
#include "pdfedit/rotated_point.h"
#include "pdfedit/text_font.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Resource names the marks' content uses.
inline constexpr const char* mark_font_resource = "/OrviF";
inline constexpr const char* highlight_state_resource = "/OrviHL";

struct PageMarkContent {
    std::string content;
    bool uses_font = false;
    bool uses_highlight = false;
};

// The lines of typed text: split at line feeds, a carriage return before one dropped, no line
// after a final line feed.
std::vector<std::string_view> typed_text_lines(std::string_view text);

// "Q q\n", each mark, then "Q\n". Typed text is written only with a font, whose new glyphs are
// added to `glyphs`.
PageMarkContent page_mark_content(std::span<const Annotation> marks, const PdfBox& box, int rotation,
                                  const TextFont* font, GlyphMap& glyphs);

} // namespace orvi
