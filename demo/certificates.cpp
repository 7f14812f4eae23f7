#include "demo/certificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace qv::demo {

namespace {

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The folder reaches a shell inside single quotes; a quote or a control byte could end them.
bool quotable(const std::string& folder) {
    for (const char c : folder) {
        if (c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    return !folder.empty();
}

// The length of a P-256 signature's r and s when neither begins with a zero byte.
constexpr int kP256ScalarBytes = 32;
// Each signing has about one chance in a hundred of a short r or s; this many in a row is never seen.
constexpr int kSigningAttempts = 32;

struct sFreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct sFreeX509 {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct sFreeEcdsaSig {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

// Runs a signing command until the certificate it writes has a full-length signature.
bool signFullLength(const std::string& command, const std::string& pemFile) {
    for (int attempt = 0; attempt < kSigningAttempts; ++attempt) {
        if (!run(command))
            return false;
        if (hasFullLengthSignature(pemFile))
            return true;
    }
    return false;
}

} // namespace

bool hasFullLengthSignature(const std::string& pemFile) {
    const std::unique_ptr<BIO, sFreeBio> bio(BIO_new_file(pemFile.c_str(), "r"));
    if (!bio)
        return false;
    const std::unique_ptr<X509, sFreeX509> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        return false;
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert.get());
    if (!signature)
        return false;
    const unsigned char* der = ASN1_STRING_get0_data(signature);
    const std::unique_ptr<ECDSA_SIG, sFreeEcdsaSig> sig(
        d2i_ECDSA_SIG(nullptr, &der, ASN1_STRING_length(signature)));
    if (!sig)
        return false;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(sig.get(), &r, &s);
    return BN_num_bytes(r) == kP256ScalarBytes && BN_num_bytes(s) == kP256ScalarBytes;
}

bool makeCertificates(const std::string& folder, sCertificates& out) {
    if (!quotable(folder))
        return false;
    out.caFile = folder + "/ca.pem";
    out.certFile = folder + "/server.pem";
    out.keyFile = folder + "/server.key";
    const std::string ca = folder + "/ca.key";
    const std::string csr = folder + "/server.csr";
    const std::string ext = folder + "/server.ext";
    // Windows' TLS stacks check DNS names only, so the demo server hands out "localhost"; the test
    // servers are reached by number. The extension file is written here, not by a shell command whose
    // output run() sends to /dev/null.
    {
        std::ofstream extensions(ext, std::ios::binary | std::ios::trunc);
        extensions << "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
        if (!extensions.flush())
            return false;
    }
    return run("openssl ecparam -name prime256v1 -genkey -noout -out '" + ca + "'") &&
           signFullLength("openssl req -x509 -new -key '" + ca +
                              "' -sha256 -days 2 -subj '/CN=Loopback Test Authority' -out '" + out.caFile +
                              "'",
                          out.caFile) &&
           run("openssl ecparam -name prime256v1 -genkey -noout -out '" + out.keyFile + "'") &&
           run("openssl req -new -key '" + out.keyFile + "' -subj '/CN=localhost' -out '" + csr + "'") &&
           signFullLength("openssl x509 -req -in '" + csr + "' -CA '" + out.caFile + "' -CAkey '" + ca +
                              "' -CAcreateserial -days 2 -sha256 -extfile '" + ext + "' -out '" +
                              out.certFile + "'",
                          out.certFile);
}

} // namespace qv::demo
