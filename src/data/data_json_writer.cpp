#include "data/data_json_writer.h"

#include "base/utf8.h"

#include <fmt/format.h>

#include <string_view>

namespace orvi {

namespace {

void write_text(std::string& out, std::string_view raw) {
    std::string repaired;
    std::string_view text = raw;
    if (!is_valid_utf8(raw)) {
        repaired = lossy_utf8(raw);
        text = repaired;
    }
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            else
                out += c;
        }
    }
    out += '"';
}

void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }
void write_u32(std::string& out, std::uint32_t value) { out += fmt::format("{}", value); }

// An object ('{') or list ('[') written one member or element per line; `close` ends it.
class Block {
public:
    Block(std::string& out, int depth, char opener)
        : m_out(out), m_depth(depth), m_closer(opener == '[' ? ']' : '}') {
        m_out += opener;
    }

    // Starts the next member ("key": ) or element on a line of its own.
    void item(std::string_view key = {}) {
        if (m_count++ > 0)
            m_out += ',';
        m_out += '\n';
        m_out.append(2 * static_cast<std::size_t>(m_depth + 1), ' ');
        if (!key.empty()) {
            write_text(m_out, key);
            m_out += ": ";
        }
    }
    // One member of an object: its key and its value.
    void member(std::string_view key, bool value) {
        item(key);
        write_bool(m_out, value);
    }
    void member(std::string_view key, std::uint32_t value) {
        item(key);
        write_u32(m_out, value);
    }
    void member(std::string_view key, std::string_view value) {
        item(key);
        write_text(m_out, value);
    }
    void close() {
        if (m_count > 0) {
            m_out += '\n';
            m_out.append(2 * static_cast<std::size_t>(m_depth), ' ');
        }
        m_out += m_closer;
    }
    int inner() const { return m_depth + 1; }

private:
    std::string& m_out;
    int m_depth;
    char m_closer;
    int m_count = 0;
};

void write_settings(std::string& out, const Settings& s, int depth) {
    Block b(out, depth, '{');
    b.member("auto_dormant", s.auto_dormant);
    b.member("idle_secs", s.idle_secs);
    b.member("share_url", s.share_url);
    b.member("share_token", s.share_token);
    b.member("share_with_code", s.share_with_code);
    b.member("auto_update", s.auto_update);
    b.close();
}

void write_note(std::string& out, const Note& n, int depth) {
    Block b(out, depth, '{');
    b.member("text", n.text);
    b.member("done", n.done);
    b.close();
}

void write_bookmark(std::string& out, const Bookmark& bm, int depth) {
    Block b(out, depth, '{');
    b.member("name", bm.name);
    b.member("path", bm.path);
    b.close();
}

void write_water(std::string& out, const Water& w, int depth) {
    Block b(out, depth, '{');
    b.member("goal", w.goal);
    b.member("count", w.count);
    b.member("day", w.day);
    b.member("streak", w.streak);
    b.close();
}

// An empty list closes on its opener's line: "[]".
template <typename T, typename WriteElement>
void write_list(std::string& out, const std::vector<T>& items, int depth, WriteElement write_element) {
    Block b(out, depth, '[');
    for (const T& item : items) {
        b.item();
        write_element(out, item, b.inner());
    }
    b.close();
}

} // namespace

std::string serialize_data(const Data& data) {
    std::string out;
    out.reserve(512);
    Block root(out, 0, '{');
    root.item("settings"); write_settings(out, data.settings, root.inner());
    root.item("notes"); write_list(out, data.notes, root.inner(), write_note);
    root.item("bookmarks"); write_list(out, data.bookmarks, root.inner(), write_bookmark);
    root.item("pins"); write_list(out, data.pins, root.inner(),
                                  [](std::string& o, const std::string& pin, int) { write_text(o, pin); });
    root.item("water"); write_water(out, data.water, root.inner());
    root.close();
    return out;
}

} // namespace orvi
