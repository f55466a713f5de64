#pragma once
// Signed PDFs made for the tests: a small certificate authority and signers made with the openssl
// tool, a one-page PDF with a signature dictionary whose /Contents is a zero-filled placeholder,
// incremental updates, and signing of the last placeholder over its byte ranges.

#include <filesystem>
#include <string>

namespace orvi::testing {

struct Signer {
    std::filesystem::path cert; // PEM
    std::filesystem::path key;  // PEM
};

struct TestPki {
    std::filesystem::path ca_cert; // the root the tests trust through SSL_CERT_FILE
    Signer issued;                 // "Nguyễn Văn A", issued by the root
    Signer self_signed;            // "Tự Ký"
    Signer expired;                // "Hết Hạn", issued by the root, expired yesterday
};

// Made once per test program in a folder of its own.
const TestPki& test_pki();

// The fields of a signature dictionary, as PDF tokens (a literal "(…)" or hex "<…>" string, a
// name "/…"); an empty token leaves the key out.
struct SignatureFields {
    std::string name = "(Ten Trong PDF)";
    std::string m = "(D:20240314090512+07'00')";
    std::string reason{};
    std::string sub_filter = "/adbe.pkcs7.detached";
    // Replaces the placeholder "[0 … … …]" with these tokens, signing nothing.
    std::string byte_range{};
    // Replaces the zero-filled /Contents placeholder with this token, signing nothing.
    std::string contents{};
};

// A one-page PDF with one signature dictionary (object 5) still to be signed.
std::string pdf_with_signature_field(const SignatureFields& fields);

// A one-page PDF without any signature.
std::string unsigned_pdf();

// Appends an incremental update holding a new signature dictionary still to be signed.
std::string append_signature_update(std::string pdf, const SignatureFields& fields);

// Appends an incremental update that changes the page (a new content stream), as editors do.
std::string append_page_update(std::string pdf);

enum class SignedAttributes { Yes, No };
enum class CarryCertificate { Yes, No };

struct SignOptions {
    SignedAttributes attributes = SignedAttributes::Yes;
    CarryCertificate certificate = CarryCertificate::Yes;
    // Signs these bytes instead of the byte ranges (a signature over other content).
    std::string other_content{};
    // The first range ends where this text first occurs instead of at /Contents: the gap left
    // unsigned is wider than the signature and holds that text.
    std::string unsigned_from{};
};

// Fills the last /ByteRange placeholder with the real ranges and its /Contents with a detached
// CMS signature over them.
std::string sign_last_field(std::string pdf, const Signer& signer, const SignOptions& options = {});

} // namespace orvi::testing
