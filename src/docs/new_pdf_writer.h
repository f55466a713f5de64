#pragma once
// A small writer for new PDF files built in memory: the header with its binary comment line,
// numbered objects, a classic cross-reference table and a trailer with Size and Root only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// A number as written into the file: integral values without a fractional part, others in the
// shortest decimal form that reads back as the same float (never in exponent form).
std::string new_pdf_number(float value);

class NewPdfWriter {
public:
    NewPdfWriter();

    // "n 0 obj\n<body>\nendobj\n". Object numbers may come in any order, each once.
    void add_object(std::uint32_t number, std::string_view body);

    // A stream whose dictionary is "<< /Length L" followed by `entries` (the keys after Length, in
    // their order, each starting with a space) and " >>", then the data unchanged.
    void add_stream(std::uint32_t number, std::string_view entries, std::string_view data);

    // Appends the cross-reference table over objects 0 to the highest number, the trailer
    // (Size = highest + 1, Root = root 0 R), "startxref" and "%%EOF", and hands the bytes over.
    std::string finish(std::uint32_t root) &&;

private:
    void begin(std::uint32_t number);

    std::string m_out;
    std::vector<std::uint64_t> m_offsets; // by object number; 0 for a number not written
    std::vector<bool> m_written;
};

} // namespace orvi
