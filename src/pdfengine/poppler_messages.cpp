/*
 * Stores poppler's latest message per thread, each new one overwriting the last, until a caller on
 * that thread takes it.
 */
#include "pdfengine/poppler_messages.h"

#include <poppler/cpp/poppler-global.h>

#include <string_view>

namespace orvi {

namespace {

thread_local std::string last_message;

void keep_message(const std::string& message, void*) {
    std::string_view text = message;
    // poppler-cpp leads with the message's kind ("error: ", "error (123): ").
    if (text.starts_with("error")) {
        if (std::size_t colon = text.find(": "); colon != std::string_view::npos)
            text.remove_prefix(colon + 2);
    }
    last_message.assign(text);
}

} // namespace

void keep_poppler_messages() {
    poppler::set_debug_error_function(keep_message, nullptr);
}

std::string take_poppler_message() {
    std::string message = std::move(last_message);
    // A moved-from string has an unspecified value, so it is emptied explicitly to keep a message
    // from being returned twice.
    last_message.clear();
    return message;
}

} // namespace orvi
