/*
 * Picks a font file from the Windows font folder, following the caller's order of families. Each
 * family is matched by its exact name against a fixed table of file names per weight, and the
 * first candidate that exists as a regular file wins. Families outside the table are passed over.
 */
#include "sys/fonts.h"

#include "sys/win32/wide.h"

#include <array>
#include <system_error>

namespace orvi::sys {

namespace {

// Candidates stand in order of preference, and unused slots are null. Bold Segoe UI tries
// seguisb.ttf before segoeuib.ttf; a family without bold names, such as Noto Sans Symbols 2, is
// skipped for bold rather than served with its regular file.
struct FamilyFiles {
    std::string_view family;
    std::array<const wchar_t*, 2> regular;
    std::array<const wchar_t*, 2> bold;
};

// The file names under which Windows (and the font packages a user may add) install each family.
constexpr FamilyFiles family_files[] = {
    {"Segoe UI", {L"segoeui.ttf"}, {L"seguisb.ttf", L"segoeuib.ttf"}},
    {"Arial", {L"arial.ttf"}, {L"arialbd.ttf"}},
    {"Tahoma", {L"tahoma.ttf"}, {L"tahomabd.ttf"}},
    {"Segoe UI Symbol", {L"seguisym.ttf"}, {L"seguisym.ttf"}},
    {"Noto Sans", {L"NotoSans-Regular.ttf"}, {L"NotoSans-Bold.ttf"}},
    {"Noto Sans Symbols 2", {L"NotoSansSymbols2-Regular.ttf"}, {}},
    {"DejaVu Sans", {L"DejaVuSans.ttf"}, {L"DejaVuSans-Bold.ttf"}},
    {"Liberation Sans", {L"LiberationSans-Regular.ttf"}, {L"LiberationSans-Bold.ttf"}},
};

// %WINDIR%\Fonts, or C:\Windows\Fonts when WINDIR is unset or not valid Unicode.
std::filesystem::path font_folder() {
    auto windir = win32::env_wide(L"WINDIR");
    return std::filesystem::path(windir.value_or(L"C:\\Windows")) / L"Fonts";
}

} // namespace

std::optional<std::filesystem::path> find_font_file(std::span<const std::string_view> families,
                                                    FontWeight weight) {
    std::filesystem::path folder = font_folder();
    for (std::string_view family : families) {
        for (const FamilyFiles& entry : family_files) {
            if (entry.family != family)
                continue;
            for (const wchar_t* name : weight == FontWeight::Bold ? entry.bold : entry.regular) {
                if (!name)
                    continue;
                // With an error code, a file that cannot be examined counts as absent instead of
                // throwing.
                std::error_code ec;
                std::filesystem::path file = folder / name;
                if (std::filesystem::is_regular_file(file, ec))
                    return file;
            }
        }
    }
    return std::nullopt;
}

} // namespace orvi::sys
