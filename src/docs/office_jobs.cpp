/*
 * Turns Office files into a PDF or merges them, writing the result beside the first source. Both
 * jobs make the paths absolute, check the inputs, and then let write_office_output create the
 * output and call a lambda that fills it. The lambda runs the office script; for a PDF it may fall
 * back to LibreOffice, for a merge it may not. Errors travel up as text for the job's row, and an
 * output that was created but not finished is removed on the way.
 */
#include "docs/office_jobs.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "docs/file_kind.h"
#include "docs/job_input.h"
#include "docs/office_container.h"
#include "docs/office_script.h"
#include "docs/output_path.h"
#include "sys/files.h"
#include "sys/net_identity.h"
#include "sys/office.h"

#include <fmt/format.h>

#include <functional>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

namespace {

using Produced = std::expected<std::string, std::string>; // how it was made, or the error text

struct WrittenOutput {
    fs::path path;
    std::uint64_t size = 0;
    std::string made_by;
};

// The one write path of the Office jobs: the first free name beside the source is created in one
// step, `produce` fills it, and only a non-empty regular file is kept; every other end removes it.
std::expected<WrittenOutput, std::string>
write_office_output(const fs::path& dir, std::string_view stem, std::string_view ext,
                    const std::function<Produced(const fs::path&)>& produce) {
    auto created = create_unique_output(dir, stem, ext);
    if (!created)
        return std::unexpected(created.error());
    PendingOutput pending(*created);
    Produced made = produce(pending.path());
    if (!made)
        return std::unexpected(made.error());
    // Checked here whatever the producer reported. Size 0 also stands for an output that is
    // missing or no longer a regular file.
    std::uint64_t size = office_output_size(pending.path());
    if (size == 0)
        return std::unexpected(std::string(office_no_run_text));
    // Until this call the PendingOutput removes the file when it goes out of scope, so keep() has
    // to come after the last check that can fail.
    pending.keep();
    return WrittenOutput{pending.path(), size, std::move(*made)};
}

// Makes a relative name independent of the working directory: "a.docx" in /home/u becomes
// "/home/u/a.docx". The file need not exist, and on an error the path goes on unchanged for the
// later checks to judge.
fs::path absolute_or_same(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute;
}

// A folder of one conversion's own in the temporary folder, removed with everything in it when the
// conversion ends, whichever way.
class ConversionFolder {
public:
    static std::expected<ConversionFolder, std::string> create() {
        std::error_code ec;
        fs::path temp = fs::temp_directory_path(ec);
        if (ec)
            return std::unexpected(ec.message());
        // The process id separates running programs and n separates conversions within one. The
        // folder is made by the same call that picks the name, so two conversions cannot settle on
        // one folder.
        auto folder = sys::create_first_free(
            [&](std::uint64_t n) { return temp / fmt::format("orvi-lo-{}-{}", sys::process_id(), n); },
            sys::NewEntry::Folder);
        if (!folder)
            return std::unexpected(folder.error());
        return ConversionFolder(*folder);
    }
    // The source's path is cleared explicitly because a moved-from path may keep its text.
    // create() returns through a temporary, whose destructor would otherwise delete the folder
    // just made.
    ConversionFolder(ConversionFolder&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
    ConversionFolder(const ConversionFolder&) = delete;
    ConversionFolder& operator=(const ConversionFolder&) = delete;
    ConversionFolder& operator=(ConversionFolder&&) = delete;
    ~ConversionFolder() {
        // The error code is dropped: a folder that cannot be removed does not change the
        // conversion's result.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    explicit ConversionFolder(fs::path path) : m_path(std::move(path)) {}
    fs::path m_path;
};

// Copies a finished file into the output created for it; the system's message on failure.
std::expected<void, std::string> copy_into_output(const fs::path& from, const fs::path& to) {
    auto in = sys::open_for_reading(from);
    if (!in)
        return std::unexpected(in.error());
    auto out = sys::OutputFile::open(to);
    if (!out)
        return std::unexpected(out.error());
    std::vector<std::uint8_t> buffer(1 << 20);
    while (true) {
        auto n = in->read_some(buffer);
        if (!n)
            return std::unexpected(n.error());
        // A read of zero bytes is the end of the file; a read error was returned above.
        if (*n == 0)
            break;
        auto written = out->write(std::string_view(reinterpret_cast<const char*>(buffer.data()), *n));
        if (!written)
            return std::unexpected(written.error());
    }
    // The copy counts as done only after finish() succeeds, as an error may show up first when the
    // file is synced and closed.
    auto finished = out->finish();
    if (!finished)
        return std::unexpected(finished.error());
    return {};
}

// LibreOffice's command line in a folder of this conversion's own, so that conversions running at
// once never see or remove each other's files and nothing of it stays behind.
Produced libreoffice_to_pdf(const fs::path& source, const fs::path& output, const std::string& script_error) {
    // Used when LibreOffice is not found or yields no PDF. It carries the script's error along, so
    // the row also tells why the first way failed.
    auto fail = [&] {
        return std::unexpected(fmt::format("Cần Microsoft Office hoặc LibreOffice. {}", script_error));
    };
    auto program = sys::find_libreoffice();
    if (!program)
        return fail();
    auto folder = ConversionFolder::create();
    if (!folder)
        return std::unexpected(folder.error());
    auto run = sys::run_libreoffice_to_pdf(*program, folder->path(), source);
    if (!run)
        return std::unexpected(run.error());
    // Both are needed: a zero exit code alone does not prove that a PDF was written.
    if (run->exit_code != 0 || office_output_size(run->pdf) == 0)
        return fail();
    // Must happen before returning, because the folder and everything in it are removed when
    // `folder` goes out of scope.
    if (auto copied = copy_into_output(run->pdf, output); !copied)
        return std::unexpected(copied.error());
    return std::string("LibreOffice");
}

// What every Office input must pass before an office sees it: the checks of every job's inputs
// (a regular file within the size limit) and the container its extension names.
std::expected<void, std::string> check_office_input(const fs::path& path) {
    if (auto checked = check_job_input(path); !checked)
        return checked;
    return check_office_container(path);
}

} // namespace

JobOutcome job_office_to_pdf(const fs::path& input) {
    fs::path source = absolute_or_same(input);
    if (auto checked = check_office_input(source); !checked)
        return std::unexpected(checked.error());
    // The kind for whatever is neither Excel nor Word, so the switch needs no case for
    // presentations.
    std::string_view kind = "ppt";
    switch (file_kind_of(source)) {
    case FileKind::Excel:
        kind = "excel";
        break;
    case FileKind::Word:
        kind = "word";
        break;
    default:
        break;
    }
    auto written = write_office_output(parent_dir_or_dot(source), file_stem_or_default(source), "pdf",
                                       [&](const fs::path& output) -> Produced {
                                           auto ran = run_office_script(kind, {source}, output);
                                           if (ran)
                                               return std::string("cạnh file gốc");
                                           // No fallback here: LibreOffice's PDF would have to be
                                           // copied into the same output that could not be
                                           // written.
                                           if (ran.error().output_unwritable)
                                               return std::unexpected(ran.error().text);
                                           return libreoffice_to_pdf(source, output, ran.error().text);
                                       });
    if (!written)
        return std::unexpected(written.error());
    // The text after the size tells which way was taken: "cạnh file gốc" for the script,
    // "LibreOffice" for the fallback.
    return JobSuccess{written->path, fmt::format("{} · {}", format_size(written->size), written->made_by)};
}

JobOutcome merge_office_files(const std::vector<fs::path>& inputs, std::string_view kind,
                              std::string_view ext) {
    // Also guards sources.front() below, which needs at least one element.
    if (inputs.empty())
        return std::unexpected(std::string("không có file"));
    std::vector<fs::path> sources;
    // All inputs are checked before an output is created, and the first bad one ends the job. A
    // path listed twice is kept twice, so it is handed to the script twice and counted twice in
    // the message.
    for (const fs::path& input : inputs) {
        sources.push_back(absolute_or_same(input));
        if (auto checked = check_office_input(sources.back()); !checked)
            return std::unexpected(checked.error());
    }
    auto written = write_office_output(
        parent_dir_or_dot(sources.front()), fmt::format("Gộp - {}", file_stem_or_default(sources.front())),
        ext, [&](const fs::path& output) -> Produced {
            auto ran = run_office_script(kind, sources, output);
            if (!ran && ran.error().output_unwritable)
                return std::unexpected(ran.error().text);
            if (!ran)
                return std::unexpected(fmt::format("Cần Microsoft Office. {}", ran.error().text));
            // Left empty because the merge message shows the number of files and the size, not how
            // the output was made.
            return std::string();
        });
    if (!written)
        return std::unexpected(written.error());
    return JobSuccess{written->path, fmt::format("{} file · {}", inputs.size(), format_size(written->size))};
}

JobOutcome job_merge_word(const std::vector<fs::path>& inputs) {
    return merge_office_files(inputs, "mergeword", "docx");
}

JobOutcome job_merge_excel(const std::vector<fs::path>& inputs) {
    return merge_office_files(inputs, "mergeexcel", "xlsx");
}

} // namespace orvi
