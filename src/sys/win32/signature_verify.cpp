/*
 * Checks a detached PKCS #7 signature over data given in two pieces and reports who signed it.
 * Whether the signature matches and how the signer's certificate chain fares are separate answers:
 * a matching signature can come with chain errors, so a caller must look at both. When the system
 * yields no certificate, the result names no signer.
 */
#include "sys/signature_verify.h"

// The chain parameters carry the revocation and strong-sign members (96 bytes on x64).
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include <windows.h>
#include <wincrypt.h>

// The system's message functions check the signature over the two parts where they lie; the
// signer's certificate comes from the signature itself, and its chain from the default engine at
// the current time with no usage asked for.

namespace orvi::sys {

namespace {

std::string utf8_of(const wchar_t* text) {
    // A length of -1 makes the count include the terminating zero: "Orvi" measures 5 and is cut
    // back to 4 below. A count of 1 is empty text and 0 a failure; both give an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

ChainErrors chain_errors(DWORD status) {
    constexpr DWORD told_apart = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_UNTRUSTED_ROOT |
                                 CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_REVOKED;
    // Each status bit without a field of its own lands in other, so no reported problem is lost.
    return {.not_time_valid = (status & CERT_TRUST_IS_NOT_TIME_VALID) != 0,
            .untrusted_root = (status & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0,
            .partial_chain = (status & CERT_TRUST_IS_PARTIAL_CHAIN) != 0,
            .revoked = (status & CERT_TRUST_IS_REVOKED) != 0,
            .other = (status & ~told_apart) != 0};
}

} // namespace

DetachedSignature verify_detached_signature(std::span<const std::uint8_t> signature,
                                            std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) {
    DetachedSignature result;
    // The system takes the sizes as DWORDs; a larger span would be cut short by the casts below,
    // so it is turned away before any check.
    if (signature.size() > MAXDWORD || first.size() > MAXDWORD || second.size() > MAXDWORD)
        return result;
    CRYPT_VERIFY_MESSAGE_PARA para{};
    para.cbSize = sizeof para;
    para.dwMsgAndCertEncodingType = PKCS_7_ASN_ENCODING | X509_ASN_ENCODING;
    // The parts are hashed as one run, first then second, so their order must match the signed
    // data.
    const BYTE* parts[2] = {first.data(), second.data()};
    DWORD sizes[2] = {static_cast<DWORD>(first.size()), static_cast<DWORD>(second.size())};
    PCCERT_CONTEXT cert = nullptr;
    result.verified = CryptVerifyDetachedMessageSignature(&para, 0, signature.data(),
                                                          static_cast<DWORD>(signature.size()), 2, parts, sizes,
                                                          &cert) != FALSE;
    if (!cert)
        return result;

    SignerCertificate signer;
    wchar_t name[256] = {};
    // The count includes the terminating zero, so 1 means an empty name.
    if (CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256) > 1)
        signer.display_name = utf8_of(name);
    CERT_CHAIN_PARA chain_para{};
    chain_para.cbSize = sizeof chain_para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The message's own store helps find intermediate certificates. Success means only that a
    // chain was built; its problems are in TrustStatus.
    if (CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &chain_para, 0, nullptr, &chain) && chain) {
        signer.chain = chain_errors(chain->TrustStatus.dwErrorStatus);
        CertFreeCertificateChain(chain);
    }
    CertFreeCertificateContext(cert);
    result.signer = std::move(signer);
    return result;
}

} // namespace orvi::sys
