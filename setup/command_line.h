#pragma once

#include "core/string/string.h"

class cStringList;

// The options the installer takes on its command line, each followed by its value.
struct sCommandLine {
    int appid = 0;    // "-appid": the first product to show, with platform
    cString platform; // "-platform"
    cString language; // "-language": the interface language; "" follows the system locale
    cString caBundle; // "-cacert": a PEM file of authorities to trust for a private server
    // "-proxy": the proxy for every request ("http://[user:password@]host:port"), or "none" for none at
    // all; "" leaves it to the "proxy" setting, the environment and the system.
    cString proxy;
};

// Reads the options from the arguments as cUtil::getCommandLines gives them (the program first).
// Options match byte for byte and take the next argument as their value, a later one overriding an
// earlier one; "-appid" reads its value as atoi does. Other arguments are passed over, and so is an
// option that is the last argument, with no value after it.
[[nodiscard]] sCommandLine parseCommandLine(const cStringList& arguments);

// The tag the program's own file name carries: the name without its extension, after its last '-',
// trimmed and in lower case ("Setup-Beta Test.exe" gives "beta test"); "" without a '-'.
[[nodiscard]] cString signFromFileName(const char* fileName);

// The product the program's own file name asks for: the text between its last '[' and the ']' after
// it (extension cut first), trimmed, read as "<appid>-<platform>" or "<appid>"
// ("QvSetup[1001-sketchup].exe"). The appid is read as atoi does and the platform is what follows the first
// '-', untrimmed. False when the name holds no such group.
[[nodiscard]] bool productFromFileName(const char* fileName, int& appid, cString& platform);
