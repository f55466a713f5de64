#include "sys/signature_verify.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

// OpenSSL's CMS verification stands in for the desktop's message-signature check: the signed parts
// are streamed to it through a read-only BIO over the caller's bytes, the signer's certificate is
// taken from the certificates the signature carries, and `verified` never depends on its chain.
// The chain is then built separately against OpenSSL's default trust paths (the system's bundle,
// or SSL_CERT_FILE / SSL_CERT_DIR when set), every fault on the way recorded rather than stopping
// at the first one, so that expiry, an unknown root and revocation can be told apart.

namespace orvi::sys {

namespace {

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;

void free_cert_stack(STACK_OF(X509) * certs) { sk_X509_pop_free(certs, X509_free); }
using CertStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), free_cert_stack>>;

// The two signed parts, read one after the other.
struct SignedParts {
    std::span<const std::uint8_t> part[2];
    std::size_t index = 0;
    std::size_t offset = 0;

    bool at_end() {
        while (index < 2 && offset >= part[index].size()) {
            ++index;
            offset = 0;
        }
        return index == 2;
    }
};

int parts_read(BIO* bio, char* out, int size) {
    auto* parts = static_cast<SignedParts*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (size <= 0 || parts->at_end())
        return 0;
    std::span<const std::uint8_t> rest = parts->part[parts->index].subspan(parts->offset);
    std::size_t n = std::min(rest.size(), static_cast<std::size_t>(size));
    std::memcpy(out, rest.data(), n);
    parts->offset += n;
    return static_cast<int>(n);
}

long parts_ctrl(BIO* bio, int cmd, long, void*) {
    auto* parts = static_cast<SignedParts*>(BIO_get_data(bio));
    switch (cmd) {
    case BIO_CTRL_EOF:
        return parts->at_end() ? 1 : 0;
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

int parts_create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* parts_method() {
    // Made once and never changed: a table of functions, not state.
    static const BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "signed parts");
        if (m) {
            BIO_meth_set_read(m, parts_read);
            BIO_meth_set_ctrl(m, parts_ctrl);
            BIO_meth_set_create(m, parts_create);
        }
        return m;
    }();
    return method;
}

std::string utf8_of(const ASN1_STRING* value) {
    unsigned char* text = nullptr;
    int n = ASN1_STRING_to_UTF8(&text, value);
    if (n < 0)
        return {};
    std::string out(reinterpret_cast<char*>(text), static_cast<std::size_t>(n));
    OPENSSL_free(text);
    return out;
}

// The first of the common name, the organisational unit, the organisation and the e-mail
// attribute of the subject, then the subject alternative name's e-mail address.
std::string simple_display_name(X509* cert) {
    const X509_NAME* subject = X509_get_subject_name(cert);
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        int at = X509_NAME_get_index_by_NID(subject, nid, -1);
        if (at < 0)
            continue;
        std::string name = utf8_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
        if (!name.empty())
            return name;
    }
    auto* alt = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    std::string name;
    for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt) && name.empty(); ++i) {
        const GENERAL_NAME* general = sk_GENERAL_NAME_value(alt, i);
        if (general->type == GEN_EMAIL)
            name = utf8_of(general->d.rfc822Name);
    }
    GENERAL_NAMES_free(alt);
    return name;
}

void record_error(ChainErrors& errors, int error) {
    switch (error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
        errors.not_time_valid = true;
        break;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        errors.untrusted_root = true;
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        errors.partial_chain = true;
        break;
    case X509_V_ERR_CERT_REVOKED:
        errors.revoked = true;
        break;
    default:
        errors.other = true;
        break;
    }
}

int keep_going(int ok, X509_STORE_CTX* ctx) {
    if (!ok)
        record_error(*static_cast<ChainErrors*>(X509_STORE_CTX_get_app_data(ctx)),
                     X509_STORE_CTX_get_error(ctx));
    return 1;
}

std::optional<ChainErrors> build_chain(X509* signer, STACK_OF(X509) * carried) {
    StorePtr store(X509_STORE_new());
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!store || !ctx || X509_STORE_set_default_paths(store.get()) != 1)
        return std::nullopt;
    if (X509_STORE_CTX_init(ctx.get(), store.get(), signer, carried) != 1)
        return std::nullopt;
    ChainErrors errors;
    X509_STORE_CTX_set_app_data(ctx.get(), &errors);
    X509_STORE_CTX_set_verify_cb(ctx.get(), keep_going);
    if (X509_verify_cert(ctx.get()) < 0 && !errors.any())
        return std::nullopt;
    return errors;
}

} // namespace

DetachedSignature verify_detached_signature(std::span<const std::uint8_t> signature,
                                            std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) {
    DetachedSignature result;
    if (signature.size() > LONG_MAX || !parts_method())
        return result;
    const unsigned char* der = signature.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &der, static_cast<long>(signature.size())));
    if (!cms)
        return result;

    SignedParts parts{.part = {first, second}};
    BioPtr content(BIO_new(parts_method()));
    if (!content)
        return result;
    BIO_set_data(content.get(), &parts);
    result.verified = CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                                 CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    if (!result.verified)
        return result;

    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    if (!infos || sk_CMS_SignerInfo_num(infos) < 1)
        return result;
    X509* signer = nullptr;
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(infos, 0), nullptr, &signer, nullptr, nullptr);
    if (!signer)
        return result;
    CertStackPtr carried(CMS_get1_certs(cms.get()));
    result.signer = SignerCertificate{.display_name = simple_display_name(signer),
                                      .chain = build_chain(signer, carried.get())};
    return result;
}

} // namespace orvi::sys
