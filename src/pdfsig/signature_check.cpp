/*
 * Words the findings of a signature check as report text. The verdict is the core of each line,
 * the line adds whichever texts the check holds, and the report joins the lines. The date
 * formatter stands apart: it works on raw text and its result can then be stored in a check.
 */
#include "pdfsig/signature_check.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvi {

std::string_view signature_verdict(const SignatureCheck& check) {
    // Failed verification is decided first, so trust and coverage cannot change that verdict.
    if (!check.verified)
        return "✕ Không hợp lệ";
    if (check.trust == SignatureTrust::Trusted)
        return check.covers_whole ? "✓ Hợp lệ" : "✓ Hợp lệ (có nội dung thêm sau khi ký)";
    // An untrusted chain and a missing one read the same here; only `detail` can tell them apart.
    return check.covers_whole ? "! Nội dung nguyên vẹn, chưa xác thực người ký"
                              : "! Nguyên vẹn đến lúc ký, có nội dung thêm sau";
}

std::string format_signed_at(std::string_view m) {
    std::string_view rest = m;
    while (rest.starts_with("D:"))
        rest.remove_prefix(2);
    bool digits = rest.size() >= 12 &&
                  std::all_of(rest.begin(), rest.begin() + 12, [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        return std::string(m);
    // The year comes first in the digits, then month, day, hour and minute; seconds and any zone
    // offset are dropped, with no conversion to local time.
    return fmt::format("{}/{}/{} {}:{}", rest.substr(6, 2), rest.substr(4, 2), rest.substr(0, 4),
                       rest.substr(8, 2), rest.substr(10, 2));
}

std::string signature_report_line(std::size_t n, const SignatureCheck& check) {
    std::string line = fmt::format("{}. {} · {}", n, signature_verdict(check),
                                   check.signer.empty() ? std::string_view("không rõ người ký")
                                                        : std::string_view(check.signer));
    if (!check.signed_at.empty())
        line += fmt::format(" · {}", check.signed_at);
    if (!check.reason.empty())
        line += fmt::format(" · {}", check.reason);
    if (!check.detail.empty())
        line += fmt::format(" ({})", check.detail);
    return line;
}

std::string signature_report(std::span<const SignatureCheck> checks) {
    std::string report;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (i > 0)
            report += '\n';
        report += signature_report_line(i + 1, checks[i]);
    }
    return report;
}

} // namespace orvi
