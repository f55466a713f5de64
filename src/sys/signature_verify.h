#pragma once
// Detached PKCS#7 signatures: whether one verifies over the signed parts of a document, who signed
// it, and whether the system trusts the signer's certificate.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvi::sys {

// The faults of a signer's certificate chain that reports tell apart; `other` holds the rest.
struct ChainErrors {
    bool not_time_valid = false; // expired or not yet valid now
    bool untrusted_root = false; // ends in a self-signed certificate the system does not trust
    bool partial_chain = false;  // no issuer could be found up to a root
    bool revoked = false;
    bool other = false;

    bool any() const { return not_time_valid || untrusted_root || partial_chain || revoked || other; }
};

struct SignerCertificate {
    // The certificate's simple display name (its common name, else the next name part); may be empty.
    std::string display_name;
    // The chain built at the current time against the system's trusted roots, the certificates the
    // signature carries helping as intermediates; empty when no chain could be built.
    std::optional<ChainErrors> chain;
};

struct DetachedSignature {
    // The signature (signer 0) verifies over `first` followed by `second`.
    bool verified = false;
    // The signer's certificate when the signature carries it.
    std::optional<SignerCertificate> signer;
};

// Checks the DER-encoded PKCS#7 signature `signature` over the bytes of `first` then `second`,
// which are read in place. The signer's chain plays no part in `verified`.
DetachedSignature verify_detached_signature(std::span<const std::uint8_t> signature,
                                            std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second);

} // namespace orvi::sys
