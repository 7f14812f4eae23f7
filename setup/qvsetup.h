#pragma once

#include "core/string/string.h"
#include "setup/product.h"
#include "setup/server_list.h"

#include <memory>
#include <vector>

class cQvSetupEvent;

// The engine's controller: the catalogue's products, which of them is current, the server directory,
// the command line's choices and the front end's event sink. One object, gQvSetup, used on the UI
// thread only; server replies come back there too, so it needs no lock.
class cQvSetup {
public:
    cQvSetup() = default;
    cQvSetup(const cQvSetup&) = delete;
    cQvSetup& operator=(const cQvSetup&) = delete;
    ~cQvSetup() { shutdown(); }

    // Stops the background services (the running task first), then forgets every product and server.
    // Safe to call more than once.
    void shutdown();

    // products[current], or null when current is outside the list.
    [[nodiscard]] cProduct* getCurrentProduct() const;
    // Makes index current and tells the front end; nothing happens when it is current already. An index
    // outside the list is kept and tells the front end of no product.
    void setCurrentProduct(int index);

    std::vector<std::unique_ptr<cProduct>> products; // the catalogue, in reply order
    int current = -1;
    cQvSetupEvent* event = nullptr; // not owned; null until a front end starts the engine
    cString sign;                   // the tag of the program's own file name
    int appid = 0;                  // "-appid"
    cString platform;               // "-platform"
    cServerList servers;
};

extern cQvSetup gQvSetup;
