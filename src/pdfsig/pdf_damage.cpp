/*
 * Sorts qpdf's warnings by the object they concern. The object's number is parsed from the
 * warning's object field when that is filled, otherwise from its message; a warning whose text
 * does not fit the expected form is dropped.
 */
#include "pdfsig/pdf_damage.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace orvi {

namespace {

std::optional<int> take_number(std::string_view& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a minus sign, hence the check for negatives; a number too large for int
    // is an error.
    if (ec != std::errc() || value < 0)
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// "object 6 0" (where a warning names its object) or "object 6/0: …" (qpdf's text when it could
// not read an object at all).
std::optional<QPDFObjGen> object_named(std::string_view text, char separator) {
    if (!text.starts_with("object "))
        return std::nullopt;
    text.remove_prefix(7);
    auto number = take_number(text);
    if (!number || !text.starts_with(separator))
        return std::nullopt;
    text.remove_prefix(1);
    auto generation = take_number(text);
    if (!generation)
        return std::nullopt;
    // Text after the generation is ignored, so "object 6/0: …" gives 6 and 0.
    return QPDFObjGen(*number, *generation);
}

} // namespace

std::string qpdf_message(const QPDFExc& e) {
    std::string context = e.getObject();
    // Offset 0 counts as no position. Object "object 6 0" at offset 120 gives "object 6 0, offset
    // 120: " before the detail.
    if (e.getFilePosition() != 0)
        context += fmt::format("{}offset {}", context.empty() ? "" : ", ", e.getFilePosition());
    if (context.empty())
        return e.getMessageDetail();
    return fmt::format("{}: {}", context, e.getMessageDetail());
}

std::map<QPDFObjGen, std::string> damaged_objects(const std::vector<QPDFExc>& warnings) {
    std::map<QPDFObjGen, std::string> damaged;
    for (const QPDFExc& warning : warnings) {
        std::optional<QPDFObjGen> og = warning.getObject().empty()
                                           ? object_named(warning.getMessageDetail(), '/')
                                           : object_named(warning.getObject(), ' ');
        // try_emplace leaves an existing entry alone, which keeps the first warning's message.
        if (og)
            damaged.try_emplace(*og, qpdf_message(warning));
    }
    return damaged;
}

} // namespace orvi
