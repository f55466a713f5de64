#pragma once
// The saved record: settings, notes, bookmarks, pinned texts and the water tracker.

#include "data/default_share_server.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvi {

// The access code as the file held it, kept so that a save can write back the protected text it
// read without protecting the same code again, and so that a protected text this user cannot open
// (a file copied from another account, a lost key) is not destroyed by the next save.
struct StoredToken {
    std::string plain;  // the code `stored` stands for ("" when a protected text could not be opened)
    std::string stored; // the file's text exactly as read: protected, or a code written in plain
};

struct Settings {
    bool auto_dormant = true;
    std::uint32_t idle_secs = 8;
    std::string share_url = default_share_server();
    std::string share_token; // plain in memory, protected in the file
    bool share_with_code = true;
    bool auto_update = true;
    // Not a setting of its own and never written as a member: `share_token`'s protected text.
    StoredToken share_token_stored;

    // Equal settings are the six values the user sees; the kept protected text is bookkeeping.
    bool operator==(const Settings& other) const {
        return auto_dormant == other.auto_dormant && idle_secs == other.idle_secs &&
               share_url == other.share_url && share_token == other.share_token &&
               share_with_code == other.share_with_code && auto_update == other.auto_update;
    }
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
