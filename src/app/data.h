#pragma once
// The saved record: settings, notes, bookmarks, pinned texts and the water tracker.

#include <cstdint>
#include <string>
#include <vector>

namespace orvi {

// The cloud-share server used until the user sets another.
inline constexpr const char* default_share_url = "https://share.orvi.app";

struct Settings {
    bool auto_dormant = true;
    std::uint32_t idle_secs = 8;
    std::string share_url = default_share_url;
    std::string share_token; // plain in memory, protected in the file
    bool share_with_code = true;
    bool auto_update = true;
    bool operator==(const Settings&) const = default;
};

struct Note {
    std::string text;
    bool done = false;
    bool operator==(const Note&) const = default;
};

struct Bookmark {
    std::string name; // the last component of the path
    std::string path;
    bool operator==(const Bookmark&) const = default;
};

struct Water {
    std::uint32_t goal = 8;
    std::uint32_t count = 0;
    std::string day; // "YYYY-MM-DD" of `count`, empty before the first roll-over
    std::uint32_t streak = 0;
    bool operator==(const Water&) const = default;
};

struct Data {
    Settings settings;
    std::vector<Note> notes;
    std::vector<Bookmark> bookmarks;
    std::vector<std::string> pins; // texts of pinned clipboard items, newest first
    Water water;
    bool operator==(const Data&) const = default;
};

} // namespace orvi
