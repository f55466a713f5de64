#include "docs/new_pdf_writer.h"

#include <fmt/format.h>

#include <cassert>
#include <cmath>

namespace orvi {

std::string new_pdf_number(float value) {
    if (!std::isfinite(value))
        return "0";
    if (value == std::trunc(value) && std::fabs(value) < 1e15f)
        return fmt::format("{}", static_cast<long long>(value));
    std::string text = fmt::format("{}", value);
    if (text.find_first_of("eE") == std::string::npos)
        return text;
    // PDF has no exponent form: write it out with enough digits for a float and trim the zeros.
    text = fmt::format("{:.12f}", value);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

NewPdfWriter::NewPdfWriter() {
    m_out.reserve(8 * 1024);
    // The comment of four bytes above 127 tells transfer programs that the file is binary.
    m_out += "%PDF-1.7\n%\x80\x80\x80\x80\n\n";
}

void NewPdfWriter::begin(std::uint32_t number) {
    assert(number > 0 && "object 0 is the head of the free list");
    if (m_offsets.size() <= number) {
        m_offsets.resize(number + 1, 0);
        m_written.resize(number + 1, false);
    }
    assert(!m_written[number] && "each object number is written once");
    m_written[number] = true;
    m_offsets[number] = m_out.size();
    m_out += fmt::format("{} 0 obj\n", number);
}

void NewPdfWriter::add_object(std::uint32_t number, std::string_view body) {
    begin(number);
    m_out += body;
    m_out += "\nendobj\n";
}

void NewPdfWriter::add_stream(std::uint32_t number, std::string_view entries, std::string_view data) {
    begin(number);
    m_out += fmt::format("<< /Length {}{} >>\nstream\n", data.size(), entries);
    m_out += data;
    m_out += "\nendstream\nendobj\n";
}

std::string NewPdfWriter::finish(std::uint32_t root) && {
    std::size_t size = std::max<std::size_t>(m_offsets.size(), 1);
    std::uint64_t xref = m_out.size();
    m_out += fmt::format("xref\n0 {}\n", size);
    // Each entry is exactly 20 bytes: ten digits, five digits, the type and a two-byte end of line.
    m_out += "0000000000 65535 f\r\n";
    for (std::size_t n = 1; n < size; ++n) {
        if (m_written[n])
            m_out += fmt::format("{:010} 00000 n\r\n", m_offsets[n]);
        else
            m_out += "0000000000 00000 f\r\n";
    }
    m_out += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n", size, root, xref);
    return std::move(m_out);
}

} // namespace orvi
