/*
 * Fixes the exact Vietnamese strings shown for a clipboard entry: kind label, age, meta line and
 * content preview. The tests call free functions with fixed values and compare whole strings. Ages
 * and the current time are passed in as plain numbers, so the results depend on no clock, display
 * or clipboard.
 */
#include "base/text.h"
#include "base/utf8.h"
#include "clipboard/clip_hash.h"
#include "clipboard/clip_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orvi {
namespace {

TEST(ClipText, KindLabels) {
    struct Case {
        ClipContent content;
        const char* label;
    };
    // The link test is a case-sensitive match at the very start: an upper-case scheme, a leading
    // blank or a single slash all make the entry plain text.
    std::vector<Case> cases = {
        {std::string("https://orvi.app"), "Link"}, {std::string("http://x"), "Link"},
        {std::string("HTTP://X"), "Văn bản"},      {std::string(" https://x"), "Văn bản"},
        {std::string("http:/x"), "Văn bản"},       {std::string(""), "Văn bản"},
        {ClipImage{1, 1, nullptr}, "Ảnh"},         {ClipFiles{{"/a"}}, "Tệp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip_kind_label(c.content), c.label);
}

TEST(ClipText, Ages) {
    struct Case {
        std::uint64_t seconds;
        const char* text;
    };
    // Minutes start at 45 seconds and round to the nearest: 89 gives 1, 90 gives 2, and 3599 gives
    // 60. From 3600 on, hours are cut down instead, so 7199 is still 1. Hours never turn into
    // days: 90000 / 3600 is 25.
    std::vector<Case> cases = {
        {0, "Vừa xong"},       {44, "Vừa xong"},        {45, "1 phút trước"},  {89, "1 phút trước"},
        {90, "2 phút trước"},  {3599, "60 phút trước"}, {3600, "1 giờ trước"}, {7199, "1 giờ trước"},
        {7200, "2 giờ trước"}, {90000, "25 giờ trước"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip_age_text(c.seconds), c.text) << c.seconds;
}

TEST(ClipText, MetaLineShowsThePinInsteadOfTheAge) {
    // Seen at time 100 the age is about 100 seconds, which rounds to 2 minutes.
    ClipEntry item{std::string("https://a"), {}, 1, 0, false};
    EXPECT_EQ(clip_meta_line(item, 100), "Link · 2 phút trước");
    item.pinned = true;
    EXPECT_EQ(clip_meta_line(item, 100), "Link · Đã ghim");
    item.content = ClipImage{3, 4, nullptr};
    EXPECT_EQ(clip_meta_line(item, 0), "Ảnh · Đã ghim");
    EXPECT_EQ(clip_image_size_text(ClipImage{1920, 1080, nullptr}), "1920 × 1080");
}

TEST(ClipText, FileListsNameThreeFilesAndCountTheRest) {
    struct Case {
        std::vector<std::string> paths;
        const char* line;
    };
    // A trailing slash does not empty the name: "/b/thư mục/" still gives "thư mục".
    std::vector<Case> cases = {
        {{"/home/an/báo cáo.pdf"}, "báo cáo.pdf"},
        {{"/a/x.txt", "/b/thư mục/", "/c"}, "x.txt, thư mục, c"},
        {{"/a/1", "/a/2", "/a/3", "/a/4", "/a/5"}, "1, 2, 3 +2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip_content_text(ClipFiles{c.paths}), c.line);
}

TEST(ClipText, TextPreviewIsTheEllipsizedComposedText) {
    // Decomposed "Việt" (e + combining circumflex + combining dot below) is drawn composed.
    EXPECT_EQ(clip_content_text(std::string("Vie\xcc\x82\xcc\xa3t  nam\n")), "Việt nam");
    // The limit counts letters before the ellipsis: 200 letters become 90 plus "…", while exactly
    // 90 stay uncut.
    std::string long_text(200, 'a');
    EXPECT_EQ(clip_content_text(long_text), std::string(90, 'a') + "…");
    EXPECT_EQ(clip_content_text(std::string(90, 'b')), std::string(90, 'b'));
    EXPECT_EQ(clip_content_text(std::string()), "");
}

TEST(ClipText, PreviewOfAHugeTextMatchesThePreviewOfTheWholeText) {
    // The preview reads only the start of a text; it must still equal ellipsize of the whole.
    std::vector<std::string> texts;
    // Blank runs shrink and "ắ" takes three bytes, so 90 drawn characters need far more than 90
    // source bytes.
    std::string spaced;
    for (int i = 0; i < 20000; ++i)
        spaced += (i % 7 == 0) ? "  \n\t " : "ắ";
    texts.push_back(spaced);
    // The only word comes after 100000 blanks, so a reader that gave up after a shorter fixed
    // stretch would miss it.
    texts.push_back(std::string(100000, ' ') + "cuối");
    std::string decomposed;
    // Three code points compose into one letter, so the limit has to be applied to the composed
    // text.
    for (int i = 0; i < 5000; ++i)
        decomposed += "a\xcc\x86\xcc\x81 "; // ắ decomposed, then a blank
    texts.push_back(decomposed);
    for (const auto& text : texts)
        EXPECT_EQ(clip_content_text(text), ellipsize(to_nfc(text), 90));
}

} // namespace
} // namespace orvi
