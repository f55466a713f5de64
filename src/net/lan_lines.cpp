/*
 * Turns Hello and Entry into single JSON lines and back. Writing goes through ordered_json and
 * dump_line. Reading goes through read_fields, which checks a line against a table of fields and
 * returns the values in table order, so the tables, the parse functions and the writers have to
 * agree on that order.
 */
#include "net/lan_lines.h"

#include "base/json_numbers.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <set>
#include <vector>

namespace orvi {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

// The indent of -1 gives the compact form. A line feed inside a string is escaped by dump, so the
// one added here is the only one in the line. Bytes that are not valid UTF-8 are replaced; the
// default handler would throw.
std::string dump_line(const ordered_json &value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Finds a key repeated in the top-level object, which the DOM parser would silently merge.
class DuplicateKeyFinder : public nlohmann::json_sax<json> {
public:
    std::string duplicate;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool key(string_t &key) override {
        // Depth 1 is the top-level object. In {"from":"a","x":{"from":"b"}} the second "from" is
        // met at depth 2 and passes; beside the first it would be a duplicate. Returning false
        // stops the parser.
        if (m_depth == 1 && !m_keys.insert(key).second) {
            duplicate = key;
            return false;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        return false;
    }

private:
    // Arrays count as levels too, so an object inside an array is not taken for the top level.
    bool enter() {
        ++m_depth;
        return true;
    }
    bool leave() {
        --m_depth;
        return true;
    }
    int m_depth = 0;
    std::set<std::string> m_keys;
};

enum class FieldType { Text, Count };

struct Field {
    const char *name;
    FieldType type;
    bool required;
};

// Holds either type; the Field at the same index tells which member was filled.
struct FieldValue {
    std::string text;
    std::uint64_t count = 0;
};

// Reads the fields of `type_name` from the line, by name or by position.
std::expected<std::vector<FieldValue>, std::string> read_fields(std::string_view line, const char *type_name,
                                                                std::span<const Field> fields) {
    // A number beyond a double in a key that is skipped must not refuse the whole line.
    std::string text = with_finite_numbers(line);
    json value;
    try {
        // Refuses anything but white space after the value. The exception ends here, and its text
        // becomes the error.
        value = json::parse(text);
    } catch (const json::exception &e) {
        return std::unexpected(std::string(e.what()));
    }
    // A slot that is not filled keeps its empty text or zero, which is how an omitted optional
    // field gets its default.
    std::vector<FieldValue> out(fields.size());
    auto take = [&](const json &item, std::size_t i) -> std::expected<void, std::string> {
        const Field &field = fields[i];
        if (field.type == FieldType::Text) {
            if (!item.is_string())
                return std::unexpected(
                    fmt::format("{}: field `{}`: invalid type, expected a string", type_name, field.name));
            out[i].text = item.get<std::string>();
            return {};
        }
        // The parser marks as unsigned just the non-negative integers that fit 64 bits, so -1 and
        // 2.5 are refused.
        if (!item.is_number_unsigned())
            return std::unexpected(
                fmt::format("{}: field `{}`: invalid type, expected u64", type_name, field.name));
        out[i].count = item.get<std::uint64_t>();
        return {};
    };
    if (value.is_array()) {
        // The array form has no names to show what was left out, so optional fields count too: a
        // Hello needs all six values.
        if (value.size() != fields.size())
            return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements",
                                               value.size(), type_name, fields.size()));
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (auto ok = take(value[i], i); !ok)
                return std::unexpected(ok.error());
        return out;
    }
    if (!value.is_object())
        return std::unexpected(fmt::format("invalid type: expected {}", type_name));
    // Walks the same text a second time, as the parsed value no longer shows a repeat. The text is
    // known to be well formed by now.
    DuplicateKeyFinder finder;
    json::sax_parse(text, &finder);
    if (!finder.duplicate.empty())
        return std::unexpected(fmt::format("{}: duplicate field `{}`", type_name, finder.duplicate));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto it = value.find(fields[i].name);
        if (it == value.end()) {
            if (fields[i].required)
                return std::unexpected(fmt::format("{}: missing field `{}`", type_name, fields[i].name));
            continue;
        }
        // An optional key may be missing, but if present it must have the right type: a null is
        // refused.
        if (auto ok = take(*it, i); !ok)
            return std::unexpected(ok.error());
    }
    return out;
}

// The order is part of the format: it gives the positions in the array form and the indexes used
// in parse_hello.
constexpr Field hello_fields[] = {
    {"from", FieldType::Text, true},    {"kind", FieldType::Text, true},    {"text", FieldType::Text, false},
    {"count", FieldType::Count, false}, {"total", FieldType::Count, false}, {"label", FieldType::Text, false},
};
constexpr Field entry_fields[] = {{"rel", FieldType::Text, true}, {"size", FieldType::Count, true}};

} // namespace

std::string hello_line(const Hello &hello) {
    ordered_json value;
    // ordered_json keeps the order of insertion, where plain json would sort the keys by name.
    value["from"] = hello.from;
    value["kind"] = hello.kind;
    value["text"] = hello.text;
    value["count"] = hello.count;
    value["total"] = hello.total;
    value["label"] = hello.label;
    return dump_line(value);
}

std::string entry_line(const Entry &entry) {
    ordered_json value;
    value["rel"] = entry.rel;
    value["size"] = entry.size;
    return dump_line(value);
}

std::expected<Hello, std::string> parse_hello(std::string_view line) {
    auto values = read_fields(line, "struct Hello", hello_fields);
    if (!values)
        return std::unexpected(values.error());
    auto &v = *values;
    // The indexes follow hello_fields. The kind is passed on as read, whatever its text.
    return Hello{std::move(v[0].text), std::move(v[1].text), std::move(v[2].text),
                 v[3].count,           v[4].count,           std::move(v[5].text)};
}

std::expected<Entry, std::string> parse_entry(std::string_view line) {
    auto values = read_fields(line, "struct Entry", entry_fields);
    if (!values)
        return std::unexpected(values.error());
    // Both fields are required, so neither value here can be a default.
    return Entry{std::move((*values)[0].text), (*values)[1].count};
}

// Calls no flush_pending itself, unlike send_byte on the receiving side.
IoResult<void> write_hello_line(SecureWriter &writer, const Hello &hello) {
    return secure_write_all(writer, hello_line(hello));
}

IoResult<void> write_entry_line(SecureWriter &writer, const Entry &entry) {
    return secure_write_all(writer, entry_line(entry));
}

} // namespace orvi
