#pragma once
// One signature of a PDF as the check found it, and the report line it becomes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvi {

enum class SignatureTrust : std::uint8_t {
    Untrusted = 0, // the signer's chain has faults
    Trusted = 1,   // the signer's chain has none
    NoChain = 2,   // no certificate, or no chain could be built
};

struct SignatureCheck {
    std::string signer{};    // the certificate's display name, else /Name; may be empty
    std::string signed_at{}; // /M as shown; may be empty
    std::string reason{};    // /Reason; may be empty
    std::string detail{};    // shown in parentheses; may be empty
    bool verified = false;     // the signature verifies over the signed byte ranges
    bool covers_whole = false; // the second signed range ends at the end of the file
    SignatureTrust trust = SignatureTrust::NoChain;
};

// "✓ Hợp lệ", "! Nội dung nguyên vẹn, chưa xác thực người ký", "✕ Không hợp lệ", …
std::string_view signature_verdict(const SignatureCheck& check);

// /M for showing: "DD/MM/YYYY hh:mm" when, after every leading "D:", twelve digits follow; else
// the text as it stands.
std::string format_signed_at(std::string_view m);

// "{n}. {verdict} · {signer}[ · {signed_at}][ · {reason}][ ({detail})]"
std::string signature_report_line(std::size_t n, const SignatureCheck& check);

// The report lines of every check, numbered from 1, joined by line feeds.
std::string signature_report(std::span<const SignatureCheck> checks);

} // namespace orvi
