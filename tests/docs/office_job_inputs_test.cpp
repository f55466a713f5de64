// What reaches the office and what stays of it: inputs checked before any office sees them, file
// names in any encoding, the interpreter the script runs in, and the end of a conversion whose
// program has gone.

#include "docs/office_container.h"
#include "docs/office_jobs.h"

#include "docs/office_fixtures.h"
#include "docs/office_job_fixture.h"
#include "docs/zip_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::copy_office_fixture;
using testing::names_in;
using testing::OfficeJobs;
using testing::process_runs;
using testing::run_side_by_side;

std::string zip_of(const std::vector<std::string>& names) {
    std::vector<ZipEntry> entries;
    for (const auto& name : names)
        entries.push_back({name, {'<', 'x', '/', '>'}});
    auto bytes = build_zip(entries);
    return {bytes.begin(), bytes.end()};
}

std::string random_bytes(std::size_t n) {
    std::mt19937 rng(30);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

const std::string ole2 = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

TEST(OfficeContainer, IsTheOneTheExtensionNames) {
    struct Case {
        std::string name;
        std::string bytes;
        bool accepted;
    };
    std::string commented = zip_of({"[Content_Types].xml", "xl/workbook.xml"});
    commented[commented.size() - 2] = 5; // a 5-byte archive comment follows the end record
    commented += "hello";
    const Case cases[] = {
        {"a.docx", zip_of({"[Content_Types].xml", "_rels/.rels", "word/document.xml"}), true},
        {"a.DOCM", zip_of({"[Content_Types].xml", "word/document.xml"}), true},
        {"a.xlsx", zip_of({"[Content_Types].xml", "xl/workbook.xml"}), true},
        {"a.xlsm", commented, true},
        {"a.pptx", zip_of({"[Content_Types].xml", "ppt/presentation.xml"}), true},
        {"a.odt", zip_of({"mimetype", "content.xml"}), true},
        {"a.doc", ole2 + random_bytes(504), true},
        {"a.xls", ole2, true},
        {"a.rtf", "{\\rtf1\\ansi Chữ}", true},
        {"a.csv", "một,hai\n", true},
        // A workbook named as a document, a document named as a workbook, and no package at all.
        {"a.docx", zip_of({"[Content_Types].xml", "xl/workbook.xml"}), false},
        {"a.xlsx", zip_of({"[Content_Types].xml", "word/document.xml"}), false},
        {"a.pptx", zip_of({"ppt/presentation.xml"}), false},
        {"a.odp", zip_of({"content.xml"}), false},
        {"a.docx", random_bytes(4096), false},
        {"a.docx", "Chỉ là chữ.\n", false},
        {"a.docx", "PK\x03\x04" + random_bytes(200), false},
        {"a.docx", "", false},
        {"a.doc", "Chỉ là chữ.\n", false},
        {"a.ppt", zip_of({"[Content_Types].xml", "ppt/presentation.xml"}), false},
        {"a.rtf", "rtf", false},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        fs::path path = dir / c.name;
        testing::write_file(path, c.bytes);
        auto checked = check_office_container(path);
        EXPECT_EQ(checked.has_value(), c.accepted) << c.name << " " << c.bytes.size();
        if (!checked) {
            std::string ext = fs::path(c.name).extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_EQ(checked.error(), fmt::format("Không mở được {}: file hỏng hoặc không phải file {}", c.name, ext));
        }
    }
}

TEST_F(OfficeJobs, InputsThatAreNoOfficeDocumentsAreRefusedBeforeAnyOfficeSeesThem) {
    // Bounds what an office would make of them, should one see them.
    env.set("ORVI_OFFICE_TIMEOUT", "60");
    fs::path a = copy_office_fixture("A.docx", dir.path());
    fs::path x = copy_office_fixture("X.xlsx", dir.path());
    fs::path huge = dir / "lớn.docx";
    testing::write_file(huge, "");
    fs::resize_file(huge, std::uint64_t{1} << 31); // sparse: one byte over the limit
    fs::path fifo = dir / "ống.xlsx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::write_file(dir / "rác.docx", random_bytes(4096));
    testing::write_file(dir / "chữ.docx", "Chỉ là chữ.\n");
    testing::write_file(dir / "cũ.doc", "Chỉ là chữ.\n");
    fs::copy_file(a, dir / "sổ.xlsx");

    const std::string too_large = "file quá lớn để đọc vào bộ nhớ";
    const std::string not_regular = "không phải là file thường (thư mục, FIFO hay thiết bị)";
    struct Case {
        std::function<JobOutcome()> job;
        std::string error;
    };
    const std::vector<Case> cases = {
        {[&] { return job_office_to_pdf(huge); }, fmt::format("Không đọc được {}: {}", huge.string(), too_large)},
        {[&] { return job_merge_word({a, huge}); }, fmt::format("Không đọc được {}: {}", huge.string(), too_large)},
        {[&] { return job_merge_excel({x, fifo}); },
         fmt::format("Không đọc được {}: {}", fifo.string(), not_regular)},
        {[&] { return job_office_to_pdf(fifo); }, fmt::format("Không đọc được {}: {}", fifo.string(), not_regular)},
        {[&] { return job_office_to_pdf(dir / "rác.docx"); },
         "Không mở được rác.docx: file hỏng hoặc không phải file .docx"},
        {[&] { return job_office_to_pdf(dir / "chữ.docx"); },
         "Không mở được chữ.docx: file hỏng hoặc không phải file .docx"},
        {[&] { return job_merge_word({dir / "chữ.docx", a}); },
         "Không mở được chữ.docx: file hỏng hoặc không phải file .docx"},
        {[&] { return job_office_to_pdf(dir / "cũ.doc"); }, "Không mở được cũ.doc: file hỏng hoặc không phải file .doc"},
        {[&] { return job_merge_excel({x, dir / "sổ.xlsx"}); },
         "Không mở được sổ.xlsx: file hỏng hoặc không phải file .xlsx"},
    };
    std::vector<std::function<JobOutcome()>> jobs;
    for (const Case& c : cases)
        jobs.push_back(c.job);
    auto outcomes = run_side_by_side(jobs);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_FALSE(outcomes[i]) << i << ": " << outcomes[i]->message;
        EXPECT_EQ(outcomes[i].error(), cases[i].error) << i;
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A.docx", "X.xlsx", "lớn.docx", "ống.xlsx", "rác.docx",
                                                           "chữ.docx", "cũ.doc", "sổ.xlsx", "tmp"}));
    EXPECT_EQ(temp_leftovers(), std::set<std::string>{});
}

TEST_F(OfficeJobs, NamesThatAreNotUtf8ConvertAndMergeAsTheSameFiles) {
    // A folder and a file named in Latin-1, as an old archive or a USB stick may hold them.
    fs::path folder = dir / fs::path(std::string("caf\xE9"));
    fs::create_directory(folder);
    fs::path a = copy_office_fixture("A.docx", folder, "\xC0.docx");
    fs::path b = copy_office_fixture("B.docx", folder);
    fs::path x = copy_office_fixture("X.xlsx", folder);
    fs::path y = copy_office_fixture("Y.xlsx", folder);

    auto outcomes = run_side_by_side({[&] { return job_office_to_pdf(a); }, [&] { return job_merge_word({a, b}); },
                                      [&] { return job_merge_excel({x, y}); }});
    for (const auto& outcome : outcomes)
        ASSERT_TRUE(outcome) << outcome.error();
    // The outputs go beside the sources (named, as by every job, from the stem shown as text).
    EXPECT_EQ(outcomes[0]->output, folder / "\uFFFD.pdf");
    EXPECT_TRUE(outcomes[0]->message.ends_with("· cạnh file gốc")) << outcomes[0]->message;
    EXPECT_NE(testing::pdf_page_text(outcomes[0]->output, 1).find("Alpha một"), std::string::npos);
    EXPECT_EQ(outcomes[1]->output, folder / "Gộp - \uFFFD.docx");
    EXPECT_EQ(outcomes[2]->output, folder / "Gộp - X.xlsx");

    // LibreOffice's command line, when the script fails, takes such names too.
    fs::path dead = dir / "dead-office";
    testing::write_file(dead, "#!/bin/sh\nexit 3\n");
    fs::permissions(dead, fs::perms::owner_all);
    env.set("ORVI_SOFFICE_FOR_TESTING", dead.string());
    auto converted = job_office_to_pdf(b);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(converted->output, folder / "B.pdf");
    EXPECT_TRUE(converted->message.ends_with("· LibreOffice")) << converted->message;
    EXPECT_NE(testing::pdf_page_text(converted->output, 1).find("Beta một"), std::string::npos);
    EXPECT_EQ(temp_leftovers(), std::set<std::string>{});
}

TEST_F(OfficeJobs, AnotherPython3FirstOnPathDoesNotChooseTheScriptsInterpreter) {
    // A virtual environment's python3 first on PATH, as an activated venv, pyenv or conda puts it:
    // a Python started as plain "python3" would take that environment's library path, without
    // LibreOffice's uno module.
    fs::path venv = dir / "venv";
    fs::create_directories(venv / "bin");
    fs::create_symlink("/usr/bin/python3", venv / "bin" / "python3");
    testing::write_file(venv / "pyvenv.cfg", "home = /usr/bin\ninclude-system-site-packages = false\n");
    env.set("PATH", (venv / "bin").string() + ":" + std::getenv("PATH"));
    fs::path a = copy_office_fixture("A.docx", dir.path());
    fs::path b = copy_office_fixture("B.docx", dir.path());
    fs::path x = copy_office_fixture("X.xlsx", dir.path());
    fs::path y = copy_office_fixture("Y.xlsx", dir.path());

    auto outcomes = run_side_by_side({[&] { return job_office_to_pdf(a); }, [&] { return job_merge_word({a, b}); },
                                      [&] { return job_merge_excel({x, y}); }});
    for (const auto& outcome : outcomes)
        ASSERT_TRUE(outcome) << outcome.error();
    // Made by the script, not by the command line's fallback.
    EXPECT_TRUE(outcomes[0]->message.ends_with("· cạnh file gốc")) << outcomes[0]->message;
}

// Starts job_office_to_pdf in a child process standing for the island, waits until the office
// stand-in logged at `log` has started for it, and kills the child; the stand-in's pid.
std::optional<pid_t> kill_program_during_conversion(const fs::path& source, const fs::path& log) {
    pid_t program = ::fork();
    if (program == 0) {
        (void)job_office_to_pdf(source);
        ::_exit(0);
    }
    std::optional<pid_t> office;
    testing::wait_until(
        [&] {
            std::istringstream in(fs::exists(log) ? testing::read_file(log) : std::string());
            pid_t pid = 0;
            if (in >> pid)
                office = pid;
            return office.has_value();
        },
        std::chrono::seconds(60));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    return office;
}

TEST_F(OfficeJobs, AConversionsOfficeEndsWithTheProgramAndItsFilesGo) {
    // Stand-ins for the office that note their pid and hang.
    fs::path log = dir / "started.txt";
    fs::path bin = dir / "bin";
    fs::create_directory(bin);
    testing::write_file(bin / "soffice", "#!/bin/sh\necho $$ >> \"$ORVI_STAND_IN_LOG\"\nexec sleep 300\n");
    fs::permissions(bin / "soffice", fs::perms::owner_all);
    fs::path dead = dir / "dead-office";
    testing::write_file(dead, "#!/bin/sh\nexit 3\n");
    fs::permissions(dead, fs::perms::owner_all);
    env.set("ORVI_STAND_IN_LOG", log.string());
    fs::path a = copy_office_fixture("A.docx", dir.path());

    // The script's office hangs.
    env.set("ORVI_SOFFICE_FOR_TESTING", (bin / "soffice").string());
    auto office = kill_program_during_conversion(a, log);
    ASSERT_TRUE(office) << "the stand-in did not start";
    EXPECT_TRUE(testing::wait_until([&] { return !process_runs(*office); }, std::chrono::seconds(30)))
        << "the script's office outlived the program";
    EXPECT_TRUE(testing::wait_until([&] { return temp_leftovers().empty(); }, std::chrono::seconds(30)))
        << *temp_leftovers().begin();

    // The script fails at once and LibreOffice's command line hangs.
    fs::remove(log);
    env.set("ORVI_SOFFICE_FOR_TESTING", dead.string());
    env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
    office = kill_program_during_conversion(a, log);
    ASSERT_TRUE(office) << "the command line's stand-in did not start";
    EXPECT_TRUE(testing::wait_until([&] { return !process_runs(*office); }, std::chrono::seconds(30)))
        << "LibreOffice's command line outlived the program";
}

} // namespace
} // namespace orvi
