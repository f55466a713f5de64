/*
 * Builds small Word, Excel and PowerPoint files for tests by writing flat ODF text and having
 * soffice convert it. The result lives in a folder under the working directory whose name carries
 * a hash of the source texts, so processes started there share it. The first caller takes a file
 * lock, converts into a sibling work folder and renames that into place once it is complete; later
 * callers find it finished. The helpers at the end copy a document out of that folder and read
 * back one page of a PDF.
 */
#include "docs/office_fixtures.h"

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_time.h"

#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace orvi::testing {

namespace fs = std::filesystem;

namespace {

// Stops inside the opening office:document tag, so each builder must go on with the
// office:mimetype attribute and the closing bracket.
const char* const text_head =
    R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" )";

std::string flat_text(const std::string& word) {
    return std::string(text_head) +
           R"(office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)" +
           "<text:p>" + word + " một</text:p><text:p>" + word +
           " hai</text:p></office:text></office:body></office:document>\n";
}

// One table per name, each with a single cell: "X1" gives a sheet X1 whose A1 reads "ô X1". Names
// go into the XML unescaped, so they must hold no markup characters.
std::string flat_sheets(const std::vector<std::string>& names) {
    std::string xml =
        std::string(text_head) +
        R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>)";
    for (const auto& name : names)
        xml += R"(<table:table table:name=")" + name +
               R"("><table:table-row><table:table-cell office:value-type="string"><text:p>ô )" + name +
               "</text:p></table:table-cell></table:table-row></table:table>";
    return xml + "</office:spreadsheet></office:body></office:document>\n";
}

std::string flat_slides() {
    std::string xml =
        std::string(text_head) +
        R"(office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body><office:presentation>)";
    for (const char* word : {"một", "hai"})
        xml +=
            std::string(R"(<draw:page draw:name="p">)") +
            R"(<draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Trang chiếu )" +
            word + "</text:p></draw:text-box></draw:frame></draw:page>";
    return xml + "</office:presentation></office:body></office:document>\n";
}

struct Source {
    std::string name; // the flat file
    std::string xml;
    std::string to; // the target format
};

// File stem and target format together must match the list in complete(): "A.fodt" with "docx"
// becomes A.docx. Changing a text or name here changes the hash in office_fixtures(), and so the
// cache folder.
std::vector<Source> sources() {
    return {{"A.fodt", flat_text("Alpha"), "docx"},
            {"B.fodt", flat_text("Beta"), "docx"},
            {"X.fods", flat_sheets({"X1", "X2"}), "xlsx"},
            {"Y.fods", flat_sheets({"Y1", "Y2", "Y3"}), "xlsx"},
            {"S.fodp", flat_slides(), "pptx"}};
}

bool complete(const fs::path& dir) {
    for (const char* name : {"A.docx", "B.docx", "X.xlsx", "Y.xlsx", "S.pptx"}) {
        std::error_code ec;
        // For a missing file file_size sets ec and returns the largest value, not 0, so ec has to
        // be tested as well, after the call.
        if (fs::file_size(dir / name, ec) == 0 || ec)
            return false;
    }
    return true;
}

// What one soffice run did, for the message when the fixtures are not all there.
std::string describe(const std::string& to, const RunResult& result) {
    std::string text = "\n  soffice --convert-to " + to + ": ";
    text +=
        result.timed_out ? "ended after its time limit" : "exit status " + std::to_string(result.exit_code);
    text += "\n    standard output: " + result.out;
    text += "\n    standard error: " + result.err;
    return text;
}

// Converts every source with one soffice per target format, one after another on one profile. A
// first start is slow and does work of its own: it makes the profile, exits and starts again, and
// on a machine where LibreOffice never ran it also sets up the installation's shared layer. That
// happens once here, with no other start beside it; the later runs find it done.
void make_fixtures(const fs::path& into) {
    // Appending to the path keeps the work folder beside the target, as in
    // "office-fixtures-1.making", so the final rename stays within one directory.
    fs::path work = into;
    work += ".making";
    // An earlier attempt that failed or was interrupted may have left its folder here.
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string profile = "-env:UserInstallation=file://" + (work / "profile").string();
    std::string report;
    for (const char* to : {"docx", "xlsx", "pptx"}) {
        std::vector<std::string> argv{"soffice", profile,    "--headless", "--convert-to",
                                      to,        "--outdir", work.string()};
        for (const Source& s : sources()) {
            if (s.to != to)
                continue;
            write_file(work / s.name, s.xml);
            argv.push_back((work / s.name).string());
        }
        // A failed run does not stop the loop; success is judged below by the files present, and
        // the report is used just for the error text.
        report += describe(to, run(argv, {}, scaled(std::chrono::seconds(180))));
    }
    if (!complete(work))
        throw std::runtime_error("soffice did not make the office fixtures in " + work.string() + ":" +
                                 report);
    fs::remove_all(work / "profile");
    // Comes last, so the final name appears with all five documents in it. The flat sources move
    // along with them.
    fs::rename(work, into);
}

} // namespace

const fs::path& office_fixtures() {
    // Evaluated once per process; an empty path for a missing soffice is remembered too.
    static const fs::path dir = [] {
        if (!have_program("soffice"))
            return fs::path();
        std::string all;
        for (const Source& s : sources())
            all += s.name + s.xml;
        fs::path cache =
            fs::current_path() / ("office-fixtures-" + std::to_string(std::hash<std::string>{}(all)));
        // Test processes run side by side: the first one makes the fixtures, the others wait for it.
        fs::path lock_path = cache;
        // Kept beside the cache folder, because the folder itself is deleted and replaced while
        // the lock is held.
        lock_path += ".lock";
        // An flock lock lives as long as some descriptor of this open file does; close-on-exec
        // keeps soffice from inheriting one and holding the lock on.
        int lock = ::open(lock_path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + lock_path.string());
        // Checked after the lock is won, so a process that waited finds the finished folder. An
        // incomplete one is removed first, since a rename cannot replace a folder with content.
        if (!complete(cache)) {
            fs::remove_all(cache);
            make_fixtures(cache);
        }
        ::close(lock);
        return cache;
    }();
    return dir;
}

fs::path copy_office_fixture(const std::string& name, const fs::path& dir, const std::string& as) {
    fs::path to = dir / (as.empty() ? name : as);
    fs::copy_file(office_fixtures() / name, to, fs::copy_options::overwrite_existing);
    return to;
}

std::string pdf_page_text(const fs::path& pdf, int page) {
    // The same number as first and last page limits the output to that page, counted from 1; "-"
    // sends the text to standard output.
    auto result =
        run({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
    return result.out;
}

} // namespace orvi::testing
