#pragma once

#include "core/string/string.h"

// One API server of the directory, as the server list document names it ("protocal" is spelled so in
// every document). weight holds the entry's share of all weights once the list is loaded.
struct sServer {
    cString name;
    cString protocal;
    cString host;
    int port = 0;
    float weight = 0;
    int timeout = 0; // milliseconds
};
