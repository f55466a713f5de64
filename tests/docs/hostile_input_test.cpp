// Document jobs on inputs that are damaged, deep, special or huge: each fails with its text or
// succeeds, and none crashes, hangs, or leaves or misplaces an output.

#include "docs/heic_to_jpg.h"
#include "docs/image_convert.h"
#include "docs/images_to_pdf.h"
#include "docs/job_input.h"
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_limits.h"
#include "docs/pdf_to_png.h"
#include "docs/pdf_write.h"
#include "docs/signature_job.h"
#include "docs/word_document.h"

#include "docs/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <functional>
#include <sys/stat.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_fixture_pdf;

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct NamedJob {
    const char* name;
    std::function<JobOutcome(const fs::path&)> run;
};

// Every job that reads a PDF through the object model, each given the one input.
const NamedJob pdf_jobs[] = {
    {"compress", [](const fs::path& p) { return job_compress_pdf(p); }},
    {"split", [](const fs::path& p) { return job_split_pages(p); }},
    {"merge", [](const fs::path& p) { return job_merge_pdf({p}); }},
    {"word", [](const fs::path& p) { return job_pdf_to_word(p); }},
};

std::string unreadable(const fs::path& path, std::string_view reason) {
    return "Không đọc được " + path.string() + ": " + std::string(reason);
}

TEST(HostileInput, OnlySpecialFilesAreRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.pdf");
    fs::create_symlink("/dev/zero", dir / "device.pdf");
    const std::string reason = "không phải là file thường (thư mục, FIFO hay thiết bị)";
    for (const char* name : {"fifo.pdf", "folder.pdf", "device.pdf"})
        for (const NamedJob& job : pdf_jobs) {
            // A FIFO without a writer would block a plain open for ever.
            auto result = job.run(dir / name);
            ASSERT_FALSE(result) << name << " " << job.name;
            EXPECT_EQ(result.error(), unreadable(dir / name, reason)) << job.name;
        }
    EXPECT_EQ(entries_in(dir.path()), 3u) << "no job leaves an output behind";
}

// The jobs that decode images, render pages or check signatures read their inputs the same way;
// their texts show the reason after the path, which names the file in a batch.
TEST(HostileInput, ImageAndPageJobsRefuseSpecialFilesAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.png");
    fs::create_symlink("/dev/zero", dir / "device.png");
    const std::string reason = "không phải là file thường (thư mục, FIFO hay thiết bị)";
    const struct {
        const char* name;
        std::function<JobOutcome(const fs::path&)> run;
    } jobs[] = {
        {"heic", [](const fs::path& p) { return job_heic_to_jpg({p}); }},
        {"png", [](const fs::path& p) { return job_convert_images({p}, tool_images_to_png); }},
        {"images to pdf", [](const fs::path& p) { return job_images_to_pdf({p}); }},
        {"pdf to png", [](const fs::path& p) { return job_pdf_to_png(p); }},
        {"signatures", [](const fs::path& p) { return job_check_signatures(p); }},
    };
    for (const char* name : {"fifo.png", "folder.png", "device.png"})
        for (const auto& job : jobs) {
            auto result = job.run(dir / name);
            ASSERT_FALSE(result) << name << " " << job.name;
            EXPECT_EQ(result.error(), (dir / name).string() + ": " + reason) << job.name;
        }
    EXPECT_EQ(entries_in(dir.path()), 3u) << "no job leaves an output behind";
}

TEST(HostileInput, FileTooLargeForMemoryIsRefusedBeforeReading) {
    TempDir dir;
    fs::path huge = dir / "huge.pdf";
    testing::write_file(huge, "%PDF-1.7\n");
    // Sparse: no disk space and no time, yet larger than any job reads into memory.
    fs::resize_file(huge, max_job_input_bytes + 1);
    for (const NamedJob& job : pdf_jobs) {
        auto result = job.run(huge);
        ASSERT_FALSE(result) << job.name;
        EXPECT_EQ(result.error(), unreadable(huge, "file quá lớn để đọc vào bộ nhớ")) << job.name;
    }
    // The limit is a size, not a guess about memory: a file at the limit of a smaller cap reads.
    testing::write_file(dir / "small.pdf", "12345");
    EXPECT_TRUE(read_job_input(dir / "small.pdf", 5));
    EXPECT_EQ(read_job_input(dir / "small.pdf", 4).error(),
              unreadable(dir / "small.pdf", "file quá lớn để đọc vào bộ nhớ"));
    EXPECT_EQ(entries_in(dir.path()), 2u);
}

TEST(HostileInput, ReasonFollowsThePathOnce) {
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.pdf", "this is not a PDF at all\n"},
        {"truncated.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R"},
        {"empty.pdf", ""},
    };
    for (const auto& c : cases) {
        testing::write_file(dir / c.name, c.bytes);
        auto result = job_compress_pdf(dir / c.name);
        ASSERT_FALSE(result) << c.name;
        std::string prefix = unreadable(dir / c.name, "");
        ASSERT_TRUE(result.error().starts_with(prefix)) << result.error();
        std::string reason = result.error().substr(prefix.size());
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(reason.find(c.name), std::string::npos) << "the path shows twice: " << result.error();
    }
}

TEST(HostileInput, DeepPageTreeIsRefusedWithoutCrashing) {
    TempDir dir;
    fs::path deep = dir / "deep.pdf";
    // 30,000 nested nodes: about 2 MB, and deeper than any recursive walk survives.
    testing::write_file(deep, testing::deep_page_tree_pdf(30'000));
    for (const NamedJob& job : pdf_jobs) {
        auto result = job.run(deep);
        ASSERT_FALSE(result) << job.name;
        EXPECT_EQ(result.error(), unreadable(deep, "cây trang lồng quá sâu")) << job.name;
    }
    EXPECT_EQ(entries_in(dir.path()), 1u);

    // At the limit the tree is still read, and the object model's own walks of it survive; one
    // level more is refused.
    fs::path at_limit = dir / "at limit.pdf";
    testing::write_file(at_limit, testing::deep_page_tree_pdf(static_cast<int>(max_page_tree_depth)));
    auto merged = job_merge_pdf({at_limit, at_limit});
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(testing::pdfinfo_pages(merged->output), 2);
    // Read and walked by both libraries; the page shows no font, so it has no text to give.
    auto word = job_pdf_to_word(at_limit);
    ASSERT_FALSE(word);
    EXPECT_EQ(word.error(), "PDF này không có lớp chữ (có thể là ảnh quét), chưa chuyển được sang Word");
    fs::path over = dir / "over.pdf";
    testing::write_file(over, testing::deep_page_tree_pdf(static_cast<int>(max_page_tree_depth) + 1));
    EXPECT_EQ(job_compress_pdf(over).error(), unreadable(over, "cây trang lồng quá sâu"));
}

TEST(HostileInput, LoopingPageTreeIsRefused) {
    TempDir dir;
    fs::path looped = dir / "loop.pdf";
    testing::write_file(looped, orvi::raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                               "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>"}));
    for (const NamedJob& job : pdf_jobs) {
        auto result = job.run(looped);
        ASSERT_FALSE(result) << job.name;
        EXPECT_EQ(result.error(), unreadable(looped, "cây trang có vòng lặp")) << job.name;
    }
}

TEST(HostileInput, LongReferenceChainsAndDeepNestingEndCleanly) {
    TempDir dir;
    // 70,000 links: the object model's own recursive copy of a page overflows the stack on it.
    fs::path chain = dir / "chain.pdf";
    testing::write_file(chain, testing::reference_chain_pdf(70'000));
    auto merged = job_merge_pdf({chain});
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(testing::pdfinfo_pages(merged->output), 2);
    // The other jobs on a shorter chain, which keeps the test quick.
    fs::path shorter = dir / "shorter.pdf";
    testing::write_file(shorter, testing::reference_chain_pdf(10'000));
    auto split = job_split_pages(shorter);
    ASSERT_TRUE(split) << split.error();
    EXPECT_EQ(entries_in(split->output), 2u);
    auto compressed = job_compress_pdf(shorter);
    if (compressed) {
        EXPECT_EQ(testing::pdfinfo_pages(compressed->output), 2);
    }

    fs::path nested = dir / "nested.pdf";
    testing::write_file(nested, testing::nested_array_pdf(100'000));
    for (const NamedJob& job : pdf_jobs) {
        // Success or a text: either way the job ends and the program lives on.
        auto result = job.run(nested);
        if (!result) {
            EXPECT_FALSE(result.error().empty()) << job.name;
        }
    }
}

// The object model cannot read a page nested deeper than its limit and puts null in its place;
// a compressed copy without that page is no success.
TEST(HostileInput, CompressFailsOnAPageTheModelCouldNotRead) {
    TempDir dir;
    fs::path nested = dir / "nested.pdf";
    testing::write_file(nested, testing::nested_array_pdf(100'000));
    auto compressed = job_compress_pdf(nested);
    ASSERT_FALSE(compressed) << compressed->message;
    EXPECT_NE(compressed.error().find("object 3 0"), std::string::npos) << compressed.error();
    EXPECT_NE(compressed.error().find("deeply nested"), std::string::npos) << compressed.error();
    EXPECT_EQ(entries_in(dir.path()), 1u) << "the copy is removed";
    // Within the limit the same page is read and written whole.
    testing::write_file(nested, testing::nested_array_pdf(400));
    auto shallow = job_compress_pdf(nested);
    if (shallow) {
        EXPECT_EQ(testing::pdfinfo_pages(shallow->output), 2);
    } else {
        EXPECT_EQ(shallow.error(), "File đã tối ưu, không giảm thêm được");
    }
}

TEST(HostileInput, FolderNameThatIsNotUtf8KeepsOutputsInPlace) {
    TempDir dir;
    // Latin-1 "café", and the folder its lenient UTF-8 reading names, with files of its own.
    fs::path latin = dir / std::string("caf\xe9");
    fs::path repaired = dir / std::string("caf\xef\xbf\xbd");
    fs::create_directory(latin);
    fs::create_directories(repaired / "A (tách trang)");
    const std::string unrelated = "an unrelated file that must stay as it is";
    for (const char* name : {"Gộp - A.pdf", "A (nén).pdf", "A.docx", "A (tách trang)/A - trang 1.pdf"})
        testing::write_file(repaired / name, unrelated);

    auto a = write_fixture_pdf(latin / "A.pdf", {.pages = 2, .bloated = true});
    auto merged = job_merge_pdf({a});
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(merged->output, latin / "Gộp - A.pdf");
    auto compressed = job_compress_pdf(a);
    ASSERT_TRUE(compressed) << compressed.error();
    EXPECT_EQ(compressed->output, latin / "A (nén).pdf");
    auto split = job_split_pages(a);
    ASSERT_TRUE(split) << split.error();
    EXPECT_EQ(split->output, latin / "A (tách trang)");
    auto word = job_pdf_to_word(a);
    ASSERT_TRUE(word) << word.error();
    EXPECT_EQ(word->output, latin / "A.docx");

    for (const fs::path& out : {merged->output, compressed->output, split->output / "A - trang 1.pdf"}) {
        EXPECT_TRUE(testing::qpdf_check_ok(out)) << out;
        EXPECT_GT(fs::file_size(out), 0u) << out;
    }
    for (const char* name : {"Gộp - A.pdf", "A (nén).pdf", "A.docx", "A (tách trang)/A - trang 1.pdf"})
        EXPECT_EQ(testing::read_file(repaired / name), unrelated) << name;
}

TEST(HostileInput, LargeInputIsReadFromItsFileAndACutShortFileIsAnError) {
    TempDir dir;
    fs::path scan = dir / "scan.pdf";
    // A scan too large to be read whole before it is parsed.
    testing::write_file(scan, testing::incompressible_pdf(1200, 1600));
    ASSERT_GT(fs::file_size(scan), whole_read_pdf_bytes);

    auto merged = job_merge_pdf({scan});
    ASSERT_TRUE(merged) << merged.error();
    auto split = job_split_pages(scan);
    ASSERT_TRUE(split) << split.error();
    for (const fs::path& out :
         {merged->output, split->output / "scan - trang 1.pdf", split->output / "scan - trang 2.pdf"})
        EXPECT_TRUE(testing::qpdf_check_ok(out)) << out;

    // The image's samples are read from the file again while the document is written; a file
    // cut short meanwhile must end in the job's error, not in a signal or a silently short output.
    auto doc = open_pdf_document(scan);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_TRUE(doc->input_unchanged());
    fs::resize_file(scan, fs::file_size(scan) / 2);
    (void)write_pdf(**doc, dir / "copy.pdf");
    auto unchanged = doc->input_unchanged();
    ASSERT_FALSE(unchanged);
    EXPECT_EQ(unchanged.error(), unreadable(scan, "file đã thay đổi trong lúc đang đọc"));
}

} // namespace
} // namespace orvi
