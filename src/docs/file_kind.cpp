/*
 * Sorts paths into kinds by looking up their extension in a table, and picks the inputs whose kind
 * a tool accepts. Only the name counts; the file is never opened here.
 */
#include "docs/file_kind.h"

#include "base/fs_path.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace orvi {

namespace {

struct KindRow {
    std::string_view extension;
    FileKind kind;
};

// Keys are lower case and have no dot, because file_kind_of() brings the extension into that form
// before comparing.
constexpr KindRow kind_table[] = {
    {"doc", FileKind::Word},   {"docx", FileKind::Word},        {"docm", FileKind::Word},
    {"rtf", FileKind::Word},   {"odt", FileKind::Word},         {"xls", FileKind::Excel},
    {"xlsx", FileKind::Excel}, {"xlsm", FileKind::Excel},       {"csv", FileKind::Excel},
    {"ods", FileKind::Excel},  {"ppt", FileKind::PowerPoint},   {"pptx", FileKind::PowerPoint},
    {"pptm", FileKind::PowerPoint}, {"odp", FileKind::PowerPoint}, {"pdf", FileKind::Pdf},
    {"jpg", FileKind::Image},  {"jpeg", FileKind::Image},       {"png", FileKind::Image},
    {"bmp", FileKind::Image},  {"gif", FileKind::Image},        {"tif", FileKind::Image},
    {"tiff", FileKind::Image}, {"webp", FileKind::Image},       {"heic", FileKind::Heic},
    {"heif", FileKind::Heic},  {"hif", FileKind::Heic},
};

} // namespace

FileKind file_kind_of(const std::filesystem::path& path) {
    // Only the last extension counts: "a.docx.PDF" is a PDF. A file named just ".pdf" has no
    // extension and is Other.
    std::filesystem::path extension = path.extension();
    if (extension.empty())
        return FileKind::Other;
    // The text holds at least the dot, so substr(1) cannot throw; "name." leaves an empty text,
    // which matches no row.
    std::string text = path_to_utf8(extension).substr(1);
    // Only ASCII letters occur in the table, so ASCII lower-casing decides every match.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& row : kind_table)
        if (row.extension == text)
            return row.kind;
    return FileKind::Other;
}

std::size_t first_accepted_input(std::span<const std::filesystem::path> inputs, std::size_t from,
                                 std::span<const FileKind> accepted) {
    for (std::size_t i = from; i < inputs.size(); ++i)
        if (std::find(accepted.begin(), accepted.end(), file_kind_of(inputs[i])) != accepted.end())
            return i;
    return inputs.size();
}

std::vector<std::filesystem::path> collect_job_inputs(std::span<const std::filesystem::path> inputs,
                                                      std::span<const FileKind> accepted) {
    std::vector<std::filesystem::path> out;
    // Each search resumes one past the last hit. A result of inputs.size() means none is left and
    // ends the loop, which also covers empty inputs.
    for (std::size_t i = first_accepted_input(inputs, 0, accepted); i < inputs.size();
         i = first_accepted_input(inputs, i + 1, accepted))
        out.push_back(inputs[i]);
    return out;
}

} // namespace orvi
