#pragma once
// Parts of the island kept in shared objects of their own, loaded on first use instead of by the
// dynamic loader before the window shows (the document tools and the viewer's threads bring some
// forty libraries that nothing else in the island uses). The Linux build installs such a part
// beside the program, or in ../lib/orvi from the program's folder; the Windows build links
// everything into the program and has no use for this facility.

#include <expected>
#include <string>

namespace orvi::sys {

// The address of `entry` (a C-linkage function) in the part `file_name`, loading the part the
// first time. A loaded part stays loaded: detached threads may still run its code. Safe from any
// thread; a second call returns the same address. Fails with the display text
// "Không tải được {file_name}: {the loader's reason}".
std::expected<void*, std::string> program_part_entry(const std::string& file_name, const char* entry);

// The address of `entry` when the part is loaded already, else null; never loads it, so that a
// call on the UI thread costs nothing.
void* loaded_program_part_entry(const std::string& file_name, const char* entry);

// The table of a part whose `entry` takes nothing and returns `const Table*`: fails as
// program_part_entry does, or with "Không tải được {file_name}" when the entry returns none.
template <class Table>
std::expected<const Table*, std::string> program_part_table(const std::string& file_name, const char* entry) {
    auto address = program_part_entry(file_name, entry);
    if (!address)
        return std::unexpected(address.error());
    auto table = reinterpret_cast<const Table* (*)()>(*address)();
    if (!table)
        return std::unexpected("Không tải được " + file_name);
    return table;
}

} // namespace orvi::sys
