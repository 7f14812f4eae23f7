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

// Whether the PEM certificate's ECDSA signature has an r and an s of full length (32 bytes each on
// P-256). Wine's certificate check compares them as fixed-size fields without padding a shorter one
// (about one signature in a hundred) and calls such a signature invalid, where a real Windows does not;
// makeCertificates signs again until both of its certificates pass here, so the servers are trusted
// under Wine too.
bool hasFullLengthSignature(const std::string& pemFile);

} // namespace qv::demo
