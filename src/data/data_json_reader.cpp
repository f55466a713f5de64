#include "data/data_json_reader.h"

#include "base/json_numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

// nlohmann's SAX events are mapped onto the record directly. Its DOM parser cannot serve: it merges
// duplicate keys silently. Its SAX parser also keeps its own nesting on the heap, so a deeply
// nested unknown member cannot exhaust the stack.

namespace orvi {

namespace {

constexpr const char* unreadable = "Tệp dữ liệu không đọc được";

using json = nlohmann::json;

// What a JSON value stands for where it occurs.
enum class Kind {
    Skip,         // the value of an unknown member, anything at all
    Root,         // Data
    Settings,     // Settings
    Note,         // Note
    Bookmark,     // Bookmark
    Water,        // Water
    NoteList,     // array of Note
    BookmarkList, // array of Bookmark
    PinList,      // array of text
    PinElement,   // one text of `pins`
    Invalid,      // no value fits: past the last member of an array record, or after the root
    Bool,
    U32,
    Text,
};

struct Slot {
    Kind kind = Kind::Skip;
    void* target = nullptr;
};

struct Member {
    std::string_view key;
    Kind kind;
};

constexpr std::array<Member, 5> root_members{{{"settings", Kind::Settings},
                                              {"notes", Kind::NoteList},
                                              {"bookmarks", Kind::BookmarkList},
                                              {"pins", Kind::PinList},
                                              {"water", Kind::Water}}};
constexpr std::array<Member, 6> settings_members{{{"auto_dormant", Kind::Bool},
                                                  {"idle_secs", Kind::U32},
                                                  {"share_url", Kind::Text},
                                                  {"share_token", Kind::Text},
                                                  {"share_with_code", Kind::Bool},
                                                  {"auto_update", Kind::Bool}}};
constexpr std::array<Member, 2> note_members{{{"text", Kind::Text}, {"done", Kind::Bool}}};
constexpr std::array<Member, 2> bookmark_members{{{"name", Kind::Text}, {"path", Kind::Text}}};
constexpr std::array<Member, 4> water_members{
    {{"goal", Kind::U32}, {"count", Kind::U32}, {"day", Kind::Text}, {"streak", Kind::U32}}};

std::span<const Member> members_of(Kind kind) {
    switch (kind) {
    case Kind::Root:
        return root_members;
    case Kind::Settings:
        return settings_members;
    case Kind::Note:
        return note_members;
    case Kind::Bookmark:
        return bookmark_members;
    case Kind::Water:
        return water_members;
    default:
        return {};
    }
}

// Records whose members must all be present; the root and the settings have defaults instead.
bool needs_every_member(Kind kind) {
    return kind == Kind::Note || kind == Kind::Bookmark || kind == Kind::Water;
}

void* member_target(Kind record, void* target, std::size_t index) {
    switch (record) {
    case Kind::Root: {
        auto& d = *static_cast<Data*>(target);
        void* members[] = {&d.settings, &d.notes, &d.bookmarks, &d.pins, &d.water};
        return members[index];
    }
    case Kind::Settings: {
        auto& s = *static_cast<Settings*>(target);
        void* members[] = {&s.auto_dormant, &s.idle_secs,       &s.share_url,
                           &s.share_token,  &s.share_with_code, &s.auto_update};
        return members[index];
    }
    case Kind::Note: {
        auto& n = *static_cast<Note*>(target);
        void* members[] = {&n.text, &n.done};
        return members[index];
    }
    case Kind::Bookmark: {
        auto& b = *static_cast<Bookmark*>(target);
        void* members[] = {&b.name, &b.path};
        return members[index];
    }
    case Kind::Water: {
        auto& w = *static_cast<Water*>(target);
        void* members[] = {&w.goal, &w.count, &w.day, &w.streak};
        return members[index];
    }
    default:
        return nullptr;
    }
}

constexpr std::size_t unknown_member = std::numeric_limits<std::size_t>::max();

// One open object or array.
struct Frame {
    Kind kind;
    void* target;
    bool is_array;
    std::size_t next = 0;                 // array form: position of the next element
    std::size_t pending = unknown_member; // object form: member the next value belongs to
    std::uint32_t present = 0;            // object form: bit per member seen
    std::unordered_set<std::string> keys; // object form: every key seen, for duplicates
};

class DataReader {
public:
    explicit DataReader(Data& data) : m_data(data) {}

    bool finished() const { return m_root_done && m_frames.empty(); }

    // nlohmann's SAX interface.
    bool null() { return next_slot().kind == Kind::Skip; }
    bool boolean(bool value) {
        Slot slot = next_slot();
        if (slot.kind == Kind::Bool)
            *static_cast<bool*>(slot.target) = value;
        return slot.kind == Kind::Bool || slot.kind == Kind::Skip;
    }
    // Only non-negative integers arrive here; a minus sign ("-0" too) comes as number_integer.
    bool number_unsigned(json::number_unsigned_t value) {
        Slot slot = next_slot();
        if (slot.kind == Kind::Skip)
            return true;
        if (slot.kind != Kind::U32 || value > std::numeric_limits<std::uint32_t>::max())
            return false;
        *static_cast<std::uint32_t*>(slot.target) = static_cast<std::uint32_t>(value);
        return true;
    }
    bool number_integer(json::number_integer_t) { return next_slot().kind == Kind::Skip; }
    // Fractions, exponents and integers too large for 64 bits: "8.0" is no unsigned number.
    bool number_float(json::number_float_t, const json::string_t&) { return next_slot().kind == Kind::Skip; }
    bool string(json::string_t& value) {
        Slot slot = next_slot();
        if (slot.kind == Kind::Text)
            *static_cast<std::string*>(slot.target) = std::move(value);
        else if (slot.kind == Kind::PinElement)
            static_cast<std::vector<std::string>*>(slot.target)->push_back(std::move(value));
        return slot.kind == Kind::Text || slot.kind == Kind::PinElement || slot.kind == Kind::Skip;
    }
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& key) {
        Frame& frame = m_frames.back();
        if (!frame.keys.insert(key).second)
            return false;
        frame.pending = unknown_member;
        auto members = members_of(frame.kind);
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].key == key) {
                frame.pending = i;
                frame.present |= 1u << i;
            }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the next value of the innermost open container goes.
    Slot next_slot() {
        if (m_frames.empty())
            return m_root_done ? Slot{Kind::Invalid, nullptr} : Slot{Kind::Root, &m_data};
        Frame& frame = m_frames.back();
        switch (frame.kind) {
        case Kind::Skip:
            return {Kind::Skip, nullptr};
        case Kind::NoteList:
            return {Kind::Note, frame.target};
        case Kind::BookmarkList:
            return {Kind::Bookmark, frame.target};
        case Kind::PinList:
            return {Kind::PinElement, frame.target};
        default:
            break;
        }
        auto members = members_of(frame.kind);
        std::size_t index = frame.pending;
        if (frame.is_array) {
            index = frame.next++;
            if (index >= members.size())
                return {Kind::Invalid, nullptr}; // more elements than the record has members
        }
        if (index == unknown_member)
            return {Kind::Skip, nullptr};
        return {members[index].kind, member_target(frame.kind, frame.target, index)};
    }

    bool open(bool is_array) {
        Slot slot = next_slot();
        void* target = slot.target;
        switch (slot.kind) {
        case Kind::Skip:
        case Kind::Root:
        case Kind::Settings:
        case Kind::Water:
            break;
        // A Note or Bookmark only ever opens as an element of its list; it is filled in place.
        case Kind::Note:
            target = &static_cast<std::vector<Note>*>(target)->emplace_back();
            break;
        case Kind::Bookmark:
            target = &static_cast<std::vector<Bookmark>*>(target)->emplace_back();
            break;
        case Kind::NoteList:
        case Kind::BookmarkList:
        case Kind::PinList:
            if (!is_array)
                return false;
            break;
        default:
            return false; // a container where a bool, number or text belongs
        }
        if (slot.kind == Kind::Root)
            m_root_done = true;
        m_frames.push_back(Frame{slot.kind, target, is_array, 0, unknown_member, 0, {}});
        return true;
    }

    bool close() {
        const Frame& frame = m_frames.back();
        if (needs_every_member(frame.kind)) {
            std::size_t count = members_of(frame.kind).size();
            bool complete = frame.is_array ? frame.next == count : frame.present == (1u << count) - 1;
            if (!complete)
                return false;
        }
        m_frames.pop_back();
        return true;
    }

    Data& m_data;
    std::vector<Frame> m_frames;
    bool m_root_done = false;
};

} // namespace


std::expected<Data, std::string> parse_data(std::string_view bytes) {
    // The JSON reader would step over a byte-order mark; the file format has none.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::unexpected(unreadable);
    // It also takes a NUL byte for the end of the input. No JSON text holds one raw, not even in a
    // string, so a file with one is unreadable, whatever follows it.
    if (bytes.find('\0') != std::string_view::npos)
        return std::unexpected(unreadable);
    Data data;
    DataReader reader(data);
    std::string text = with_finite_numbers(bytes);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok || !reader.finished())
        return std::unexpected(unreadable);
    return data;
}

} // namespace orvi
