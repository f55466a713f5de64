#include "docs/office_jobs.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "docs/file_kind.h"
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
    std::uint64_t size = office_output_size(pending.path());
    if (size == 0)
        return std::unexpected(std::string(office_no_run_text));
    pending.keep();
    return WrittenOutput{pending.path(), size, std::move(*made)};
}

fs::path absolute_or_same(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute;
}

// LibreOffice's command line into a folder of this conversion's own inside "orvi-lo-{pid}", so
// that conversions running at once never see or remove each other's files.
Produced libreoffice_to_pdf(const fs::path& source, const fs::path& output, const std::string& script_error) {
    auto fail = [&] {
        return std::unexpected(fmt::format("Cần Microsoft Office hoặc LibreOffice. {}", script_error));
    };
    auto program = sys::find_libreoffice();
    if (!program)
        return fail();

    std::error_code ec;
    fs::path shared = fs::temp_directory_path(ec) / fmt::format("orvi-lo-{}", sys::process_id());
    fs::create_directories(shared, ec);
    auto folder = sys::create_first_free([&](std::uint64_t n) { return shared / fmt::format("{}", n); },
                                         sys::NewEntry::Folder);
    if (!folder)
        return std::unexpected(folder.error());
    fs::path profile = *folder / "profile";
    auto exit_code = sys::run_libreoffice_to_pdf(*program, profile, *folder, source);
    fs::remove_all(profile, ec);
    if (!exit_code)
        return std::unexpected(exit_code.error());

    fs::path converted = *folder / source.stem();
    converted += ".pdf";
    if (*exit_code != 0 || office_output_size(converted) == 0)
        return fail();
    fs::copy_file(converted, output, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return std::unexpected(ec.message());
    fs::remove_all(*folder, ec);
    return std::string("LibreOffice");
}

} // namespace

JobOutcome job_office_to_pdf(const fs::path& input) {
    fs::path source = absolute_or_same(input);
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
                                           return libreoffice_to_pdf(source, output, ran.error());
                                       });
    if (!written)
        return std::unexpected(written.error());
    return JobSuccess{written->path, fmt::format("{} · {}", format_size(written->size), written->made_by)};
}

JobOutcome merge_office_files(const std::vector<fs::path>& inputs, std::string_view kind,
                              std::string_view ext) {
    if (inputs.empty())
        return std::unexpected(std::string("không có file"));
    std::vector<fs::path> sources;
    for (const fs::path& input : inputs)
        sources.push_back(absolute_or_same(input));
    auto written = write_office_output(
        parent_dir_or_dot(sources.front()), fmt::format("Gộp - {}", file_stem_or_default(sources.front())),
        ext, [&](const fs::path& output) -> Produced {
            auto ran = run_office_script(kind, sources, output);
            if (!ran)
                return std::unexpected(fmt::format("Cần Microsoft Office. {}", ran.error()));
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
