// The Office jobs against the real LibreOffice: each test runs its jobs side by side, each job
// with an office of its own.

#include "docs/office_jobs.h"

#include "base/text.h"
#include "docs/office_fixtures.h"
#include "docs/office_job_fixture.h"
#include "docs/pdf_fixtures.h"
#include "docs/zip_writer.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::copy_office_fixture;
using testing::names_in;
using testing::OfficeJobs;
using testing::pdf_page_text;
using testing::process_runs;
using testing::run_side_by_side;
using testing::TempDir;

// Runs three conversions at once and checks each PDF's place, message, page count and first page,
// then that nothing else was left behind.
TEST_F(OfficeJobs, ConvertWordExcelAndPowerPointToPdfBesideTheSource) {
    struct Case {
        std::string fixture;
        int pages;
        std::string page_one_text;
    };
    // The page counts follow from the fixtures: Y.xlsx has three sheets of one cell, each printed
    // on a page of its own, and S.pptx has two slides.
    const std::vector<Case> cases = {
        {"A.docx", 1, "Alpha một"},
        {"Y.xlsx", 3, "ô Y1"},
        {"S.pptx", 2, "Trang chiếu một"},
    };
    std::vector<std::function<JobOutcome()>> jobs;
    // The init-capture copies the fixture when the lambda is built, so all sources are in place
    // before the first job starts, and each job owns its path.
    for (const Case& c : cases)
        jobs.push_back(
            [&, source = copy_office_fixture(c.fixture, dir.path())] { return job_office_to_pdf(source); });
    auto outcomes = run_side_by_side(jobs);

    // run_side_by_side returns outcomes in the order of the jobs, whichever finishes first, so one
    // index serves both lists.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(outcomes[i]) << c.fixture << ": " << outcomes[i].error();
        fs::path expected = dir / (fs::path(c.fixture).stem().string() + ".pdf");
        EXPECT_EQ(outcomes[i]->output, expected);
        EXPECT_EQ(outcomes[i]->message,
                  fmt::format("{} · cạnh file gốc", format_size(fs::file_size(expected))));
        EXPECT_EQ(testing::pdfinfo_pages(expected), c.pages) << c.fixture;
        EXPECT_NE(pdf_page_text(expected, 1).find(c.page_one_text), std::string::npos) << c.fixture;
    }
    // Nothing else is left beside the sources, nor in the temporary folder.
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"A.docx", "A.pdf", "Y.xlsx", "Y.pdf", "S.pptx", "S.pdf", "tmp"}));
    EXPECT_EQ(temp_leftovers(), std::set<std::string>{});
}

// The two ways of converting are told apart by the message's ending: "· LibreOffice" here, "· cạnh
// file gốc" when the script made the PDF.
TEST_F(OfficeJobs, AFailedScriptFallsBackToLibreOfficesCommandLine) {
    // A stand-in office that dies at once makes the script fail; the command line then converts.
    fs::path dead = dir / "dead-office";
    testing::write_file(dead, "#!/bin/sh\nexit 3\n");
    fs::permissions(dead, fs::perms::owner_all);
    env.set("ORVI_SOFFICE_FOR_TESTING", dead.string());
    // The space and the accented letters also check that such a name reaches the command line as
    // one intact argument.
    fs::path source = copy_office_fixture("A.docx", dir.path(), "Báo cáo.docx");

    auto converted = job_office_to_pdf(source);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(converted->output, dir / "Báo cáo.pdf");
    EXPECT_EQ(converted->message,
              fmt::format("{} · LibreOffice", format_size(fs::file_size(converted->output))));
    EXPECT_NE(pdf_page_text(converted->output, 1).find("Alpha một"), std::string::npos);
    // The conversion's folder is gone with everything in it.
    EXPECT_EQ(temp_leftovers(), std::set<std::string>{});
}

TEST_F(OfficeJobs, ConversionsAtOnceAimingAtOneNameBothSucceedAndALaterOneTakesTheNextName) {
    // a.docx and a.xlsx both aim at a.pdf: each gets a name of its own.
    fs::path word = copy_office_fixture("A.docx", dir.path(), "a.docx");
    // Copied under a new name so that both sources share the stem "a" and differ just in
    // extension.
    fs::path excel = copy_office_fixture("X.xlsx", dir.path(), "a.xlsx");
    auto outcomes =
        run_side_by_side({[&] { return job_office_to_pdf(word); }, [&] { return job_office_to_pdf(excel); }});
    ASSERT_TRUE(outcomes[0]) << outcomes[0].error();
    ASSERT_TRUE(outcomes[1]) << outcomes[1].error();
    // Which job gets "a.pdf" depends on timing, so the two outputs are compared as a set.
    EXPECT_EQ((std::set<fs::path>{outcomes[0]->output, outcomes[1]->output}),
              (std::set<fs::path>{dir / "a.pdf", dir / "a (1).pdf"}));
    // Each outcome must point to the PDF of its own source; a mix-up between the two jobs would
    // pass the set comparison but fail here.
    EXPECT_NE(pdf_page_text(outcomes[0]->output, 1).find("Alpha một"), std::string::npos);
    EXPECT_NE(pdf_page_text(outcomes[1]->output, 1).find("ô X1"), std::string::npos);

    // With "a.pdf" and "a (1).pdf" taken, the same source converted again must get "a (2).pdf"
    // instead of overwriting its earlier result.
    auto again = job_office_to_pdf(word);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->output, dir / "a (2).pdf");
    EXPECT_EQ(testing::pdfinfo_pages(again->output), 1);
}

// Checks the merged document by rendering it to PDF, since page breaks show up in the laid-out
// pages.
TEST_F(OfficeJobs, MergeWordPutsEachFurtherFileOnANewPage) {
    fs::path a = copy_office_fixture("A.docx", dir.path());
    fs::path b = copy_office_fixture("B.docx", dir.path());
    auto merged = job_merge_word({a, b});
    ASSERT_TRUE(merged) << merged.error();
    // The output is named after the first input.
    EXPECT_EQ(merged->output, dir / "Gộp - A.docx");
    EXPECT_EQ(merged->message, fmt::format("2 file · {}", format_size(fs::file_size(merged->output))));

    // Rendered by LibreOffice's own command line: A on page 1, B starting page 2.
    TempDir render;
    // A profile of its own keeps this run apart from other LibreOffice instances, and the PDF goes
    // to a separate folder that disappears with the TempDir.
    auto converted = testing::run({"soffice", "-env:UserInstallation=file://" + (render / "profile").string(),
                                   "--headless", "--convert-to", "pdf", "--outdir", render.path().string(),
                                   merged->output.string()},
                                  {}, std::chrono::seconds(180));
    fs::path pdf = render / "Gộp - A.pdf";
    // An assertion, because the page texts below mean nothing without two pages; soffice's error
    // output is shown if the rendering failed.
    ASSERT_EQ(testing::pdfinfo_pages(pdf), 2) << converted.err;
    std::string first = pdf_page_text(pdf, 1), second = pdf_page_text(pdf, 2);
    EXPECT_NE(first.find("Alpha một"), std::string::npos);
    EXPECT_NE(first.find("Alpha hai"), std::string::npos);
    // Finding "Alpha" on page 1 would not prove a break; the absence of "Beta" there does.
    EXPECT_EQ(first.find("Beta"), std::string::npos);
    EXPECT_NE(second.find("Beta một"), std::string::npos);
    EXPECT_NE(second.find("Beta hai"), std::string::npos);
}

TEST_F(OfficeJobs, MergeExcelCopiesEverySheetInInputOrderWithoutTheBlankOne) {
    fs::path x = copy_office_fixture("X.xlsx", dir.path());
    fs::path y = copy_office_fixture("Y.xlsx", dir.path());
    auto merged = job_merge_excel({x, y});
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(merged->output, dir / "Gộp - X.xlsx");
    EXPECT_EQ(merged->message, fmt::format("2 file · {}", format_size(fs::file_size(merged->output))));

    // Read back with openpyxl rather than LibreOffice, so the file is judged by an independent
    // reader. The script prints each sheet as title=A1, joined by "|" in workbook order.
    auto read =
        testing::run({"/usr/bin/python3", "-c",
                      "import sys, openpyxl\n"
                      "wb = openpyxl.load_workbook(sys.argv[1])\n"
                      "print('|'.join(ws.title + '=' + str(ws['A1'].value) for ws in wb.worksheets))\n",
                      merged->output.string()});
    // The exact match covers order and count together: X's two sheets, then Y's three. A leftover
    // blank sheet would add an entry such as "Sheet1=None" and fail the comparison.
    EXPECT_EQ(read.out, "X1=ô X1|X2=ô X2|Y1=ô Y1|Y2=ô Y2|Y3=ô Y3\n") << read.err;
}

TEST_F(OfficeJobs, ADamagedInputFailsWithAClearMessageAndLeavesNoOutput) {
    // The first half of a real document: a zip whose central directory is missing; and a real
    // package whose main part is damaged, which only the office finds out.
    std::string bytes = testing::read_file(testing::office_fixtures() / "B.docx");
    // A zip keeps its central directory at the end, so cutting the file in half removes it while
    // the start still looks like a zip.
    testing::write_file(dir / "hỏng.docx", bytes.substr(0, bytes.size() / 2));
    // Both entry names expected of a .docx are there, so the package gets past the check of names;
    // "<w:" is not well-formed XML, so loading it fails.
    auto package = build_zip(std::vector<ZipEntry>{
        {"[Content_Types].xml", {'<', 'x', '/', '>'}}, {"word/document.xml", {'<', 'w', ':'}}});
    testing::write_file(dir / "lỗi.docx", std::string(package.begin(), package.end()));
    fs::path a = copy_office_fixture("A.docx", dir.path());

    // The damaged file comes second in both merges, after a good one, so the error has to name the
    // file at fault and not simply the first input.
    auto outcomes = run_side_by_side({[&] { return job_office_to_pdf(dir / "hỏng.docx"); },
                                      [&] { return job_merge_word({a, dir / "hỏng.docx"}); },
                                      [&] { return job_merge_word({a, dir / "lỗi.docx"}); }});
    ASSERT_FALSE(outcomes[0]);
    EXPECT_EQ(outcomes[0].error(), "Không mở được hỏng.docx: file hỏng hoặc không phải file .docx");
    ASSERT_FALSE(outcomes[1]);
    EXPECT_EQ(outcomes[1].error(), "Không mở được hỏng.docx: file hỏng hoặc không phải file .docx");
    ASSERT_FALSE(outcomes[2]);
    // The "Cần Microsoft Office." prefix sets a failure inside the office apart from the two
    // refusals above, which come without it.
    EXPECT_EQ(outcomes[2].error(), "Cần Microsoft Office. Không mở được lỗi.docx: file hỏng hoặc không đọc được");
    // No "Gộp - A.docx" and no PDF may appear, not even a partial one.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A.docx", "hỏng.docx", "lỗi.docx", "tmp"}));
}

// Checks both sides of the timeout: the office started for the job must go, and one that was
// already running must stay.
TEST_F(OfficeJobs, AHungOfficeIsKilledAfterTheTimeoutAndAnEarlierOneSurvives) {
    // A stand-in office that notes its pid and hangs, never answering on its pipe.
    fs::path log = dir / "started.txt";
    fs::path stand_in = dir / "hung-office";
    // exec replaces the shell with sleep under the same pid, so the number written to the log is
    // that of the hanging process itself.
    testing::write_file(stand_in, "#!/bin/sh\necho $$ >> \"$ORVI_STAND_IN_LOG\"\nexec sleep 300\n");
    fs::permissions(stand_in, fs::perms::owner_all);
    // Logs to a file of its own, so its pid does not get among those that must have ended further
    // down.
    testing::ChildProcess earlier({stand_in.string()},
                                  {{"ORVI_STAND_IN_LOG", (dir / "earlier.txt").string()}});
    // Waiting for the log proves that this office runs before the job starts; otherwise its
    // survival would show nothing.
    ASSERT_TRUE(
        testing::wait_until([&] { return fs::exists(dir / "earlier.txt"); }, std::chrono::seconds(30)));

    env.set("ORVI_OFFICE_TIMEOUT", "5");
    env.set("ORVI_SOFFICE_FOR_TESTING", stand_in.string());
    env.set("ORVI_STAND_IN_LOG", log.string());
    fs::path a = copy_office_fixture("A.docx", dir.path());
    fs::path b = copy_office_fixture("B.docx", dir.path());

    auto started = std::chrono::steady_clock::now();
    auto merged = job_merge_word({a, b});
    auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error(), "Cần Microsoft Office. Office không phản hồi sau 5 giây");
    // Just a lower bound: the job must not give up early, while the time beyond five seconds
    // depends on the machine's load.
    EXPECT_GE(elapsed, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(dir / "Gộp - A.docx"));

    // On a very busy machine the script may be killed before it got to start the stand-in.
    std::istringstream started_pids(fs::exists(log) ? testing::read_file(log) : std::string());
    // Takes every pid in the log, one per start, and makes no pass if there is none. The wait
    // allows for a process that takes a moment to end after the job has returned.
    for (pid_t hung; started_pids >> hung;)
        EXPECT_TRUE(testing::wait_until([&] { return !process_runs(hung); }, std::chrono::seconds(30)))
            << "the stand-in started for the job still runs";
    EXPECT_TRUE(earlier.running()) << "an office that ran before the job was killed";
    EXPECT_EQ(temp_leftovers(), std::set<std::string>{}) << "the pid file and the office profile are removed";
}

} // namespace
} // namespace orvi
