/*
 * Prepares what launching the office script needs: the PowerShell argument list, the joined input
 * paths and the work folder's path. Script text passes through utf16le_bytes and then base64 to
 * become the last argument. Moving an OfficeScript hands its process and pipe to the new object.
 */
#include "sys/office.h"

#include "base/utf8.h"

#include <openssl/evp.h>

namespace orvi::sys {

std::string utf16le_bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    auto unit = [&](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (char32_t c : decode_utf8(text)) {
        if (c < 0x10000) {
            unit(static_cast<char16_t>(c));
            continue;
        }
        // U+1F600 leaves v = 0xF600, giving units 0xD83D and 0xDE00, stored as 3D D8 00 DE.
        char32_t v = c - 0x10000;
        unit(static_cast<char16_t>(0xD800 + (v >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
    return bytes;
}

namespace {

std::string base64(std::string_view bytes) {
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // writes: 4 input bytes need 9. The returned count, 8 here, excludes the NUL, so the resize
    // drops it.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

std::filesystem::path office_work_folder(const std::filesystem::path& pid_file) {
    std::filesystem::path folder = pid_file;
    // Appends to the file name itself; /= would name a child of the pid file.
    folder += ".d";
    return folder;
}

std::filesystem::path::string_type joined_script_inputs(const OfficeScriptJob& job) {
    std::filesystem::path::string_type inputs;
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        if (i > 0)
            inputs += '|';
        inputs += job.inputs[i].native();
    }
    return inputs;
}

// The moved-from script owns nothing, so its destructor neither stops nor closes anything.
OfficeScript::OfficeScript(OfficeScript&& other) noexcept
    : m_process(other.m_process), m_error_pipe(other.m_error_pipe), m_started(other.m_started),
      m_error_bytes(std::move(other.m_error_bytes)), m_ended(other.m_ended) {
    other.m_process = -1;
    other.m_error_pipe = -1;
}

std::vector<std::string> powershell_script_arguments(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
            "Bypass",     "-EncodedCommand", base64(utf16le_bytes(script))};
}

} // namespace orvi::sys
