#include "pdfview/search.h"

#include "base/utf8.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>

namespace orvi {

namespace {

constexpr std::size_t snippet_before = 30;
constexpr std::size_t snippet_after = 40;

std::u32string trimmed(std::u32string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_white_space(text[begin]))
        ++begin;
    while (end > begin && is_white_space(text[end - 1]))
        --end;
    return std::u32string(text.substr(begin, end - begin));
}

// The characters split at white space and joined with single blanks.
std::string collapse_white_space(std::u32string_view text) {
    std::string out;
    bool pending_blank = false;
    for (char32_t c : text) {
        if (is_white_space(c)) {
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank)
            out += ' ';
        pending_blank = false;
        append_utf8(out, c);
    }
    return out;
}

std::size_t count_matches(std::u32string_view text, std::u32string_view q, std::size_t first) {
    std::size_t count = 0;
    for (std::size_t at = first; at != std::u32string_view::npos; at = text.find(q, at + q.size()))
        ++count;
    return count;
}

} // namespace

std::u32string unicode_lower(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // The one unconditional lower-case mapping to more than one character: İ to i and a
        // combining dot above.
        if (c == 0x130) {
            out += U'i';
            out += char32_t{0x307};
            continue;
        }
        out += static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    }
    return out;
}

std::vector<SearchHit> search_pages(std::string_view query, std::span<const std::string> texts) {
    std::vector<SearchHit> hits;
    std::u32string q = unicode_lower(trimmed(decode_utf8(query)));
    if (q.empty())
        return hits;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::u32string t = decode_utf8(texts[i]);
        std::u32string tl = unicode_lower(t);
        std::size_t f = tl.find(q);
        if (f == std::u32string::npos)
            continue;
        // Positions found in the lower-cased text are applied to the text itself; where lower
        // casing made the text longer they may reach past its end, and the snippet is then cut.
        std::size_t d = t.size();
        std::size_t start = std::min(f >= snippet_before ? f - snippet_before : 0, d);
        std::size_t end = std::min(d, f + q.size() + snippet_after);
        std::u32string_view window = start < end ? std::u32string_view(t).substr(start, end - start) : U"";
        std::string text = fmt::format("{}{}… ({})", f > snippet_before ? "…" : "",
                                       collapse_white_space(window), count_matches(tl, q, f));
        hits.push_back({static_cast<std::uint32_t>(i), std::move(text)});
    }
    return hits;
}

void search_text(PdfViewer& viewer) {
    viewer.search_results.clear();
    if (!viewer.page_texts)
        return;
    viewer.search_results = search_pages(viewer.search_query, *viewer.page_texts);
}

} // namespace orvi
