#include "demo/certificates.h"

#include <cstdlib>
#include <fstream>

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

} // namespace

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
           run("openssl req -x509 -new -key '" + ca +
               "' -sha256 -days 2 -subj '/CN=Loopback Test Authority' -out '" + out.caFile + "'") &&
           run("openssl ecparam -name prime256v1 -genkey -noout -out '" + out.keyFile + "'") &&
           run("openssl req -new -key '" + out.keyFile + "' -subj '/CN=localhost' -out '" + csr + "'") &&
           run("openssl x509 -req -in '" + csr + "' -CA '" + out.caFile + "' -CAkey '" + ca +
               "' -CAcreateserial -days 2 -sha256 -extfile '" + ext + "' -out '" + out.certFile + "'");
}

} // namespace qv::demo
