#pragma once

#include <string>

namespace qv::demo {

// Files of a throw-away certificate authority and a server certificate for localhost and 127.0.0.1
// (subjectAltName DNS:localhost and IP:127.0.0.1), made with the openssl command in a folder of the
// caller's. Used by the loopback test server and the demo vendor server alike; any thread may call, one
// call per folder at a time.
struct sCertificates {
    std::string caFile;   // the authority's certificate (PEM), for a client to trust
    std::string certFile; // the server's certificate
    std::string keyFile;  // the server's private key
};

// False when the openssl command failed, or when folder holds a quote or a control byte (the folder
// is passed to the command through a shell, quoted).
bool makeCertificates(const std::string& folder, sCertificates& out);

} // namespace qv::demo
