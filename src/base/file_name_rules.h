#pragma once
// Whether a name or path from outside (a LAN peer, a share's sender, another program's clipboard)
// can stand where it is meant to: one plain file name inside a folder, or the absolute path of a
// local or shared file. Both rule sets are plain functions, so that each build can test both.

#include <cstddef>
#include <string_view>

namespace orvi {

// The error of a received name or path that is refused.
inline constexpr const char *bad_path_text = "bad path";

// Which file system's rules a name must follow: those of the system that stores it.
enum class NameRules { Posix, Windows };

// A name that can only mean one entry directly inside a folder: not empty, not "." or "..",
// no '/' or '\', no control character (U+0000 to U+001F, U+007F) and no drive prefix ("C:",
// "z:x"), whatever the system. By the Windows rules also: no ':' at all (it would open an
// alternate data stream of the part before it), none of < > " | ? *, no trailing dot or blank
// (the system drops them, so another name than the one checked would be opened), and no name
// that Windows maps to a device. The text is UTF-8; ill-formed bytes count as U+FFFD.
bool is_plain_name(std::string_view name, NameRules rules);

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (also with the digits ¹ ² ³), CONIN$ and
// CONOUT$, in any case, alone or before a dot (any extension), blanks before the dot included.
bool is_windows_device_name(std::string_view name);

// What file systems count against their limit of 255 for one name: bytes (Posix) or UTF-16
// units (Windows) of the UTF-8 text.
std::size_t name_length(std::string_view name, NameRules rules);

// The longest start of `name` that ends on a character boundary and whose name_length is at most
// max_length.
std::string_view name_start_within(std::string_view name, std::size_t max_length, NameRules rules);

// An absolute path whose every component below its root is a plain name: "/…" (Posix); "X:\…" or
// "\\server\share\…" with '\' or '/' between the components (Windows), never a device path
// ("\\.\", "\\?\") or one relative to a drive's current folder ("C:x").
bool is_plain_absolute_path(std::string_view path, NameRules rules);

} // namespace orvi
