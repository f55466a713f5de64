#include "pdfsig/signed_pdf.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace orvi::testing {

namespace fs = std::filesystem;

namespace {

// Counted in hex digits, so the DER signature may take up to 4096 bytes.
constexpr std::size_t contents_hex_size = 8192;
// Has the same width as the array sign_last_field writes, three numbers padded to ten digits, so
// filling it in keeps the offsets in the cross-reference table right.
const std::string range_placeholder = "[0 0000000000 0000000000 0000000000]";

// A non-zero exit becomes an exception carrying the tool's error output, so a failed step stops
// the test at its cause and not later at a missing file.
void openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = run(argv);
    if (result.exit_code != 0)
        throw std::runtime_error("openssl failed: " + result.err);
}

// Makes only the key and the certificate request. The returned cert path names a file that does
// not exist until the request has been signed by the root.
Signer make_signer(const fs::path& dir, const std::string& stem, const std::string& subject) {
    Signer s{dir / (stem + ".pem"), dir / (stem + ".key")};
    // -nodes leaves the key unencrypted, so later signing asks for no passphrase. -utf8 makes
    // openssl read the accented subject names as UTF-8.
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", s.key.string(),
             "-out", (dir / (stem + ".csr")).string(), "-utf8", "-subj", subject});
    return s;
}

// Objects as (number, body) in the order written.
using Objects = std::vector<std::pair<int, std::string>>;

std::string signature_dictionary(const SignatureFields& f) {
    std::string dict = "<< /Type /Sig /Filter /Adobe.PPKLite";
    if (!f.sub_filter.empty())
        dict += " /SubFilter " + f.sub_filter;
    if (!f.name.empty())
        dict += " /Name " + f.name;
    if (!f.m.empty())
        dict += " /M " + f.m;
    if (!f.reason.empty())
        dict += " /Reason " + f.reason;
    dict += " /ByteRange " + (f.byte_range.empty() ? range_placeholder : f.byte_range);
    dict += " /Contents " +
            (f.contents.empty() ? "<" + std::string(contents_hex_size, '0') + ">" : f.contents) + " >>";
    return dict;
}

// One xref section for `objects` appended to `pdf`, with its trailer.
std::string write_section(std::string pdf, const Objects& objects, int size, std::optional<std::size_t> prev) {
    // Sorted by object number for the table, while the bodies keep the order they were passed in.
    // A number given twice would write both bodies but list only the later one.
    std::map<int, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
        // Taken before the body is appended, so it points at the "N 0 obj" line. It counts from
        // the start of the whole file, also in an update, because pdf already holds the earlier
        // revisions.
        offsets[number] = pdf.size();
        pdf += fmt::format("{} 0 obj\n{}\nendobj\n", number, body);
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n";
    // Only a first section lists object 0, the head of the free list; an update reaches it through
    // /Prev.
    if (!prev)
        pdf += "0 1\n0000000000 65535 f \n";
    // Each object gets a subsection of its own, so the numbers may have gaps, as with 3 and 7 in a
    // page update. An entry must be exactly 20 bytes, which is why a space stands before the line
    // break.
    for (const auto& [number, offset] : offsets)
        pdf += fmt::format("{} 1\n{:010} 00000 n \n", number, offset);
    pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R", size);
    if (prev)
        pdf += fmt::format(" /Prev {}", *prev);
    pdf += fmt::format(" >>\nstartxref\n{}\n%%EOF\n", xref);
    return pdf;
}

// Searches from the end, since every update adds its own startxref and the newest one is wanted.
// The 10 skips the word and its line break.
std::size_t last_startxref(const std::string& pdf) {
    auto at = pdf.rfind("startxref\n");
    return std::stoul(pdf.substr(at + 10));
}

// /Size in the newest trailer is one more than the highest object number, so it is itself the next
// free number: 7 for a file with objects 1 to 6.
int next_object_number(const std::string& pdf) {
    auto at = pdf.rfind("/Size ");
    return std::stoi(pdf.substr(at + 6));
}

// The page, with the signature field's widget (object 6, whose value is object 5).
std::string page_dictionary(int content) {
    return fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents {} 0 R /Annots [6 0 R] >>",
                       content);
}

const std::string signature_widget =
    "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Chu ky) /V 5 0 R /Rect [0 0 0 0] /F 132 /P 3 0 R >>";

// The catalog and page refer to object 6, which is not in this list. Callers either add objects 5
// and 6 or replace the two entries that mention the field.
Objects base_objects(const std::string& content) {
    return {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /SigFlags 3 >> >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, page_dictionary(4)},
            {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)}};
}

std::string header() { return "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"; }

std::string hex(const std::string& bytes) {
    std::string out;
    // The bytes are taken as unsigned because a negative char would be printed with a minus sign
    // and break the two digits per byte.
    for (unsigned char c : bytes)
        out += fmt::format("{:02X}", c);
    return out;
}

} // namespace

const TestPki& test_pki() {
    // Declared before pki, whose initializer writes into this folder, and kept until the program
    // ends because the returned paths point into it.
    static const std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    static const TestPki pki = [] {
        TestPki p;
        const fs::path d = dir->path();
        p.ca_cert = d / "ca.pem";
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 (d / "ca.key").string(), "-out", p.ca_cert.string(), "-subj", "/CN=Orvi Test Root", "-days", "30"});
        auto issue = [&](const std::string& stem, const std::string& subject, const std::string& days) {
            Signer s = make_signer(d, stem, subject);
            openssl({"x509", "-req", "-in", (d / (stem + ".csr")).string(), "-CA", p.ca_cert.string(), "-CAkey",
                     (d / "ca.key").string(), "-set_serial", std::to_string(stem.size() * 1000 + days.size()),
                     "-out", s.cert.string(), "-days", days});
            return s;
        };
        p.issued = issue("issued", "/CN=Nguyễn Văn A/O=Công ty Thử", "30");
        p.expired = issue("expired", "/CN=Hết Hạn", "-1");
        p.self_signed = {d / "self.pem", d / "self.key"};
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 p.self_signed.key.string(), "-out", p.self_signed.cert.string(), "-utf8", "-subj", "/CN=Tự Ký",
                 "-days", "30"});
        return p;
    }();
    return pki;
}

std::string unsigned_pdf() {
    Objects objects = base_objects("0 0 m 100 100 l S");
    // Entries 0 and 2 are the catalog and the page; their replacements drop the form and the
    // widget, so nothing refers to a missing object 6.
    objects[0].second = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2].second = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";
    return write_section(header(), objects, 5, std::nullopt);
}

std::string pdf_with_signature_field(const SignatureFields& fields) {
    Objects objects = base_objects("0 0 m 100 100 l S");
    objects.emplace_back(5, signature_dictionary(fields));
    objects.emplace_back(6, signature_widget);
    return write_section(header(), objects, 7, std::nullopt);
}

std::string append_signature_update(std::string pdf, const SignatureFields& fields) {
    // Both values are read before the text is moved into write_section. The update adds the
    // dictionary alone, without rewriting the catalog, page or fields.
    int number = next_object_number(pdf);
    std::size_t prev = last_startxref(pdf);
    return write_section(std::move(pdf), {{number, signature_dictionary(fields)}}, number + 1, prev);
}

std::string append_page_update(std::string pdf) {
    int number = next_object_number(pdf);
    std::size_t prev = last_startxref(pdf);
    const std::string content = "10 10 m 190 190 l S";
    // Writing object 3 again overrides the old page through the newer table. The old page and its
    // content stream 4 stay in the file, so the bytes of an earlier signature are untouched.
    Objects objects{{3, page_dictionary(number)},
                    {number, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)}};
    return write_section(std::move(pdf), objects, number + 1, prev);
}

std::string sign_last_field(std::string pdf, const Signer& signer, const SignOptions& options) {
    std::size_t range_at = pdf.rfind(range_placeholder);
    if (range_at == std::string::npos)
        throw std::runtime_error("no signature placeholder");
    std::size_t open = pdf.find("/Contents <", range_at) + 10;
    std::size_t close = open + contents_hex_size + 1;
    std::size_t b1 = options.unsigned_from.empty() ? open : pdf.find(options.unsigned_from);
    std::size_t b2 = close + 1, b3 = pdf.size() - b2;
    if (b1 > open)
        throw std::runtime_error("the unsigned text is not before the signature");
    pdf.replace(range_at, range_placeholder.size(), fmt::format("[0 {:010} {:010} {:010}]", b1, b2, b3));

    TempDir work;
    write_file(work / "content", options.other_content.empty() ? pdf.substr(0, b1) + pdf.substr(b2)
                                                               : options.other_content);
    std::vector<std::string> args{"cms", "-sign", "-binary", "-md", "sha256", "-in", (work / "content").string(),
                                  "-signer", signer.cert.string(), "-inkey", signer.key.string(), "-outform", "DER",
                                  "-out", (work / "sig.der").string()};
    if (options.attributes == SignedAttributes::No)
        args.push_back("-noattr");
    if (options.certificate == CarryCertificate::No)
        args.push_back("-nocerts");
    openssl(args);
    std::string signature = hex(read_file(work / "sig.der"));
    if (signature.size() > contents_hex_size)
        throw std::runtime_error("signature larger than its placeholder");
    pdf.replace(open + 1, signature.size(), signature);
    return pdf;
}

} // namespace orvi::testing
