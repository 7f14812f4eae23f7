#pragma once

#include "core/string/string.h"
#include "core/task/delegate.h"
#include "setup/product.h"
#include "setup/server_list.h"

#include <memory>
#include <vector>

class cQvSetupEvent;
class cStringList;
class cTable;
struct sApiCall;

// The engine's controller: the catalogue's products, which of them is current, the server directory,
// the command line's choices and the front end's event sink. One object, gQvSetup, used on the UI
// thread only; server replies come back there too, so it needs no lock.
class cQvSetup {
public:
    cQvSetup() = default;
    cQvSetup(const cQvSetup&) = delete;
    cQvSetup& operator=(const cQvSetup&) = delete;
    ~cQvSetup() { shutdown(); }

    // Starts the engine on the UI thread from the program's own command line and file name: options,
    // background services, the language table (languageCsv, the built-in table's text), the server
    // directory and the catalogue request. Takes builtinServers (the parsed built-in server list, may be
    // null) and releases it once the directory is loaded. Returns before any reply has arrived.
    void init(cQvSetupEvent* sink, const char* languageCsv, int languageCsvLength, cTable* builtinServers);
    // init with the arguments (the program first) and the program's file name given, for tests and for
    // front ends that read their command line themselves.
    void start(const cStringList& arguments, const char* programFileName, cQvSetupEvent* sink,
               const char* languageCsv, int languageCsvLength, cTable* builtinServers);

    // Stops the background services (the running task first), then forgets every product and server.
    // Safe to call more than once.
    void shutdown();

    // products[current], or null when current is outside the list.
    [[nodiscard]] cProduct* getCurrentProduct() const;
    // Makes index current and tells the front end; nothing happens when it is current already. An index
    // outside the list is kept and tells the front end of no product.
    void setCurrentProduct(int index);
    // The first product with appid and, unless platform is null or "", that platform (case matters);
    // -1 when there is none.
    [[nodiscard]] int findProduct(int appid, const char* platform) const;

    // Posts args (kept by the caller) as JSON to path on the chosen server. When that server does not
    // answer (or says it is failing) the request goes to the next server of the list that is not down,
    // which becomes the choice for the rest of the run; onError hears of it only once every server
    // failed it. The delegates are owned from the call on; onError receives {"code", "error"} and the
    // reason is also kept in lastNetworkError. Without a chosen server the request fails the same way,
    // on a later turn of the message loop.
    void postJson(const char* path, cTable* args, void* userData, cDelegate<cTable>* onSuccess,
                  cDelegate<cTable>* onError);
    // What a product made by this controller is handed: requests through postJson, events to the front
    // end's sink, failures into lastNetworkError, the sign tag and the pause after each file.
    [[nodiscard]] sProductServices productServices();

    // After call failed at the server it was sent to: sends it to the next server of the list that is
    // not down, when there is one it has not been sent to. False when none is left.
    bool sendAgainElsewhere(const std::shared_ptr<sApiCall>& call);

    // Records why a request or download failed, for the front end to say.
    void noteNetworkFailure(const cTable* failure);
    void noteNetworkFailure(const char* reason);

    // Asks the chosen server for a fresh server list; a reply with result 0 is cached and taken in.
    void requestServers();
    void onServersReply(cTable* reply, void* userData);
    // Asks for the catalogue; its reply builds the products and asks each for its versions and rows.
    void requestCatalogue();
    void onCatalogueReply(cTable* reply, void* userData);
    void onRequestFailed(cTable* reply, void* userData);
    // After a failed catalogue request: asks for the server list and the catalogue again, as at start.
    // Does nothing while the catalogue is on its way or once it has come.
    void retryCatalogue();
    // Merges the reply's "languages" into the language table and appends its "products".
    void loadProducts(const cTable& reply);

    std::vector<std::unique_ptr<cProduct>> products; // the catalogue, in reply order
    int current = -1;
    cQvSetupEvent* event = nullptr; // not owned; null until a front end starts the engine
    cString sign;                   // the tag of the program's own file name
    int appid = 0;                  // "-appid"
    cString platform;               // "-platform"
    cServerList servers;
    // Where the start-up requests stand: nothing asked yet, the catalogue on its way, read, or failed
    // (then lastNetworkError says why and retryCatalogue may ask again).
    enum class eCatalogue { kNotAsked, kWaiting, kLoaded, kFailed };
    eCatalogue catalogue = eCatalogue::kNotAsked;
    int droppedProducts = 0; // catalogue products left out because their root folder name was unsafe
    // Why the last request or download failed (the HTTP client's reason); "" until one fails.
    cString lastNetworkError;
    // The pause after each file an install places or an uninstall removes, so a front end can show every
    // file name as it goes. Products take it when they are made; benchmarks and the command line set 0.
    unsigned filePauseMs = 10;
    // What start-up found and mended of jobs that a stopped or crashed run left half done (one line each,
    // for a front end to say once); empty when there was nothing.
    std::vector<cString> recovered;
    // The draw the server choice splits by weight; null uses the runtime's rand(), seeded at start.
    // Tests set it to pin the choice.
    int (*drawServer)() = nullptr;

private:
    // Sends call, with its body, to the chosen server.
    void send(const std::shared_ptr<sApiCall>& call);
    // Picks a server from the list with the next draw.
    bool chooseServer();
    // The cached server list, or the built-in one when the cache gives no usable server.
    void loadServerDirectory(cTable* builtinServers);

    cString programFileName_; // read once more when the catalogue arrives, for the first product
};

extern cQvSetup gQvSetup;
