// The data-file reader on arbitrary bytes: it must never crash, every text it accepts must be
// UTF-8, and what it accepts must survive a write and a second read unchanged.

#include "base/utf8.h"
#include "data/data_json_reader.h"
#include "data/data_json_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "data file: %s\n", what);
        std::abort();
    }
}

bool all_text_valid(const orvi::Data& d) {
    auto ok = [](const std::string& s) { return orvi::is_valid_utf8(s); };
    bool valid = ok(d.settings.share_url) && ok(d.settings.share_token) && ok(d.water.day);
    for (const auto& n : d.notes)
        valid = valid && ok(n.text);
    for (const auto& b : d.bookmarks)
        valid = valid && ok(b.name) && ok(b.path);
    for (const auto& p : d.pins)
        valid = valid && ok(p);
    return valid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = orvi::parse_data(bytes);
    if (!parsed)
        return 0;
    check(all_text_valid(*parsed), "accepted text that is not UTF-8");
    std::string written = orvi::serialize_data(*parsed);
    auto again = orvi::parse_data(written);
    check(again.has_value(), "written file does not read back");
    check(*again == *parsed, "written file reads back to another record");
    check(orvi::serialize_data(*again) == written, "second write differs from the first");
    return 0;
}
