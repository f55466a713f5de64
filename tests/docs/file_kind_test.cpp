/*
 * Checks how a path is sorted into a file kind by its name, and how lists of paths are then
 * filtered by the kinds a tool accepts. The paths are plain strings here; no such files are
 * created.
 */
#include "docs/file_kind.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(FileKind, ByLowerCasedLastExtension) {
    // Only the last extension counts, so report.pdf.txt is Other, and it must match exactly: a
    // trailing space, a trailing slash or a stray byte inside it also gives Other. The literal
    // with that byte is split because a hex escape would otherwise swallow the letters d and f.
    struct Case {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"a.doc", FileKind::Word},        {"a.DOCX", FileKind::Word},      {"a.docm", FileKind::Word},
        {"a.rtf", FileKind::Word},        {"a.odt", FileKind::Word},       {"b.xls", FileKind::Excel},
        {"b.xlsx", FileKind::Excel},      {"b.xlsm", FileKind::Excel},     {"b.csv", FileKind::Excel},
        {"b.ods", FileKind::Excel},       {"c.ppt", FileKind::PowerPoint}, {"c.pptx", FileKind::PowerPoint},
        {"c.pptm", FileKind::PowerPoint}, {"c.odp", FileKind::PowerPoint}, {"/x/SCAN.PDF", FileKind::Pdf},
        {"p.jpg", FileKind::Image},       {"p.JPEG", FileKind::Image},     {"p.png", FileKind::Image},
        {"p.bmp", FileKind::Image},       {"p.gif", FileKind::Image},      {"p.tif", FileKind::Image},
        {"p.tiff", FileKind::Image},      {"p.webp", FileKind::Image},     {"photo.HIF", FileKind::Heic},
        {"p.heic", FileKind::Heic},       {"p.heif", FileKind::Heic},      {"notes", FileKind::Other},
        {"archive.tar.gz", FileKind::Other}, {"report.pdf.txt", FileKind::Other}, {"dir.pdf/", FileKind::Other},
        {"a.pdf ", FileKind::Other},      {"Ảnh đẹp.png", FileKind::Image}, {"a.p\xff" "df", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_kind_of(c.path), c.kind) << c.path;
}

TEST(FileKind, CollectKeepsInputOrder) {
    std::vector<std::filesystem::path> inputs = {"a.pdf", "b.docx", "c.PDF", "d.png", "e.pdf"};
    FileKind pdf[] = {FileKind::Pdf};
    auto got = collect_job_inputs(inputs, pdf);
    EXPECT_EQ(got, (std::vector<std::filesystem::path>{"a.pdf", "c.PDF", "e.pdf"}));
    FileKind office[] = {FileKind::Word, FileKind::Excel, FileKind::PowerPoint};
    EXPECT_EQ(collect_job_inputs(inputs, office), (std::vector<std::filesystem::path>{"b.docx"}));
    FileKind heic[] = {FileKind::Heic};
    EXPECT_TRUE(collect_job_inputs(inputs, heic).empty());
    // The search starts at the given index and returns a position in the whole list: from 1 it
    // passes b.docx and stops at c.PDF, index 2.
    EXPECT_EQ(first_accepted_input(inputs, 1, pdf), 2u);
    // Starting at the end finds nothing, and the list's size, 5, stands for no match.
    EXPECT_EQ(first_accepted_input(inputs, 5, pdf), 5u);
}

} // namespace
} // namespace orvi
