#include "setup/qvsetup.h"

#include "core/base/owner.h"
#include "core/http/http_curl.h"
#include "core/language/language.h"
#include "core/string/string_list.h"
#include "core/task/async_manager.h"
#include "core/task/message_port.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/command_line.h"
#include "setup/data_folder.h"
#include "setup/download_cache.h"
#include "setup/job_journal.h"
#include "setup/path_part.h"
#include "setup/qvsetup_event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

cQvSetup gQvSetup;

namespace {

constexpr int kApiVersion = 3;

// Keeps the reason of a failed request on the controller before the caller's own failure delegate
// hears of it. Made on the UI thread, called and released there by the HTTP client.
class cNoteFailure final : public cDelegate<cTable> {
public:
    explicit cNoteFailure(cDelegate<cTable>* inner) : inner_(inner) {}

    void release() override {
        if (inner_)
            inner_->release();
        delete this;
    }
    void invoke(cTable* failure, void* userData) override {
        gQvSetup.noteNetworkFailure(failure);
        if (inner_)
            inner_->invoke(failure, userData);
    }

private:
    cDelegate<cTable>* inner_;
};

// A request that could not be sent because no server is chosen: it fails like one the network refused,
// from the message loop, so no caller hears of it before postJson has returned.
struct sUnsentRequest {
    void* userData;
    cDelegate<cTable>* onSuccess;
    cDelegate<cTable>* onError;

    void fail() {
        cOwner<cTable> failure(createTable());
        failure->addInt("code", 0);
        failure->addString("error", "no usable server in the server list");
        if (onError)
            onError->invoke(failure.get(), userData);
    }
    ~sUnsentRequest() {
        if (onSuccess)
            onSuccess->release();
        if (onError)
            onError->release();
    }
};

} // namespace

void cQvSetup::init(cQvSetupEvent* sink, const char* languageCsv, int languageCsvLength,
                    cTable* builtinServers) {
    start(cUtil::getCommandLines(), cUtil::getModuleName(nullptr).buffer, sink, languageCsv,
          languageCsvLength, builtinServers);
}

void cQvSetup::start(const cStringList& arguments, const char* programFileName, cQvSetupEvent* sink,
                     const char* languageCsv, int languageCsvLength, cTable* builtinServers) {
    const sCommandLine options = parseCommandLine(arguments);
    appid = options.appid;
    platform = options.platform;
    if (options.caBundle.length > 0) {
        if (auto* curl = dynamic_cast<cHttpCURL*>(gHttp))
            curl->caBundle = options.caBundle;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    getAsyncMgr()->start();
    // A language named on the command line wins over the one the user chose in the window last time.
    const cString language = options.language.length > 0 ? options.language : savedLanguageChoice();
    gLanguage->loadCsv(languageCsv, languageCsvLength, language.buffer);
    programFileName_ = programFileName ? programFileName : "";
    sign = signFromFileName(programFileName_.buffer);
    event = sink;
    // Before any row reads its record: a job cut off last time is undone (or finished) first, so every
    // row shows what is really on disk.
    recovered = recoverInterruptedJobs();
    loadServerDirectory(builtinServers);
    requestCatalogue();
}

void cQvSetup::loadServerDirectory(cTable* builtinServers) {
    const cOwner<cTable> builtin(builtinServers);
    cOwner<cTable> cached(createTable());
    if (cached->loadJson(cServerList::cachePath().buffer, "utf8"))
        servers.load(*cached);
    bool chosen = chooseServer();
    // A cache that names no usable server (emptied by a reply without one, or holding only entries we
    // refuse) would leave the run without any; the built-in list still knows the vendor's servers.
    if (!chosen && builtin) {
        servers.clear();
        servers.load(*builtin);
        chosen = chooseServer();
    }
    if (chosen)
        requestServers();
}

bool cQvSetup::chooseServer() {
    return servers.choose(drawServer ? drawServer() : std::rand());
}

void cQvSetup::shutdown() {
    getAsyncMgr()->stop();
    // No completion arrives once the task system has stopped: what waited for one is let go.
    abandonCacheDownloads();
    products.clear();
    servers.clear();
    catalogue = eCatalogue::kNotAsked;
}

cProduct* cQvSetup::getCurrentProduct() const {
    return current >= 0 && current < static_cast<int>(products.size())
               ? products[static_cast<size_t>(current)].get()
               : nullptr;
}

void cQvSetup::setCurrentProduct(int index) {
    if (index == current)
        return;
    current = index;
    if (event)
        event->onProductChanged(getCurrentProduct());
}

int cQvSetup::findProduct(int wantedAppid, const char* wantedPlatform) const {
    const bool anyPlatform = !wantedPlatform || !*wantedPlatform;
    for (size_t i = 0; i < products.size(); ++i) {
        const cProduct& product = *products[i];
        if (product.appid == wantedAppid &&
            (anyPlatform || std::strcmp(product.platform.buffer, wantedPlatform) == 0))
            return static_cast<int>(i);
    }
    return -1;
}

void cQvSetup::postJson(const char* path, cTable* args, void* userData, cDelegate<cTable>* onSuccess,
                        cDelegate<cTable>* onError) {
    auto* noting = new cNoteFailure(onError);
    if (servers.chosen()) {
        gHttp->postJsonAsync(servers.urlFor(path).buffer, args, servers.timeoutSeconds(), userData, onSuccess,
                             noting);
        return;
    }
    auto* unsent = new sUnsentRequest{userData, onSuccess, noting};
    const bool posted = getMessagePort()->post(
        [](void* context) {
            const std::unique_ptr<sUnsentRequest> request(static_cast<sUnsentRequest*>(context));
            request->fail();
        },
        unsent);
    if (!posted) {
        // The loop is gone (the engine is stopping): nobody waits for the answer any more.
        delete unsent;
    }
}

sProductServices cQvSetup::productServices() {
    sProductServices services;
    services.request = [this](const char* path, cTable* body, void* userData, cDelegate<cTable>* onSuccess,
                              cDelegate<cTable>* onError) {
        postJson(path, body, userData, onSuccess, onError);
    };
    services.events = [this] { return event; };
    services.noteFailure = [this](const char* reason) { noteNetworkFailure(reason); };
    services.sign = sign;
    services.filePauseMs = filePauseMs;
    return services;
}

void cQvSetup::noteNetworkFailure(const cTable* failure) {
    noteNetworkFailure(failure ? failure->getString("error", "") : "");
}

void cQvSetup::noteNetworkFailure(const char* reason) {
    lastNetworkError = reason && *reason ? reason : "request failed";
}

void cQvSetup::requestServers() {
    cOwner<cTable> body(createTable());
    body->addInt("version", servers.version());
    postJson("/api/servers", body.get(), nullptr,
             new cMemberDelegate<cQvSetup, cTable>(this, &cQvSetup::onServersReply), nullptr);
}

void cQvSetup::onServersReply(cTable* reply, void* /*userData*/) {
    if (!reply || reply->getInt("result", 0) != 0)
        return;
    const cString path = cServerList::cachePath();
    if (!cUtil::makeSureDirExistsU8(dataFolderPath("").buffer) || !reply->saveJson(path.buffer, true, "utf8"))
        std::fprintf(stderr, "qvsetup: the server list could not be cached in %s\n", path.buffer);
    servers.load(*reply);
    chooseServer();
}

void cQvSetup::requestCatalogue() {
    catalogue = eCatalogue::kWaiting;
    cOwner<cTable> body(createTable());
    body->addInt("api_version", kApiVersion);
    postJson("/assets/product", body.get(), this,
             new cMemberDelegate<cQvSetup, cTable>(this, &cQvSetup::onCatalogueReply),
             new cMemberDelegate<cQvSetup, cTable>(this, &cQvSetup::onRequestFailed));
}

void cQvSetup::onCatalogueReply(cTable* reply, void* /*userData*/) {
    if (reply)
        loadProducts(*reply);
    catalogue = eCatalogue::kLoaded;
    lastNetworkError = "";
    if (event)
        event->onCatalogueChecked(0);
    int index = findProduct(appid, platform.buffer);
    if (index < 0) {
        int namedAppid = 0;
        cString namedPlatform;
        if (productFromFileName(programFileName_.buffer, namedAppid, namedPlatform))
            index = findProduct(namedAppid, namedPlatform.buffer);
    }
    setCurrentProduct(index < 0 ? 0 : index);
    for (const auto& product : products)
        product->requestUpdate();
}

void cQvSetup::onRequestFailed(cTable* /*reply*/, void* /*userData*/) {
    // The reason is kept already; the product list stays empty until the front end asks again.
    catalogue = eCatalogue::kFailed;
    if (event)
        event->onCatalogueChecked(1);
}

void cQvSetup::retryCatalogue() {
    if (catalogue != eCatalogue::kFailed)
        return;
    lastNetworkError = "";
    // As at start: the cached server list when there is a usable one (a newer one may have been written
    // meanwhile), and a fresh draw, so a list of several servers may try another.
    cOwner<cTable> cached(createTable());
    if (cached->loadJson(cServerList::cachePath().buffer, "utf8")) {
        cServerList fromCache;
        fromCache.load(*cached);
        if (fromCache.choose(drawServer ? drawServer() : std::rand()))
            servers = std::move(fromCache);
    }
    if (chooseServer())
        requestServers();
    requestCatalogue();
}

void cQvSetup::loadProducts(const cTable& reply) {
    const cString languages = reply.getString("languages", "");
    if (languages.length > 0)
        gLanguage->parseCsv(languages.buffer, languages.length);
    const cList* list = reply.getList("products");
    if (!list)
        return;
    for (int i = 0; i < list->getCount(); ++i) {
        auto product = std::make_unique<cProduct>(productServices());
        if (const cTable* entry = list->getTable(i)) {
            product->appid = entry->getInt("appid", 0);
            product->platform = entry->getString("platform", "");
            product->root = entry->getString("root", "qelvo");
            product->name = entry->getString("name", "");
            product->icon = entry->getString("icon", "");
            product->desc = entry->getString("desc", "");
            product->help = entry->getString("help", "");
        }
        // The root becomes a folder inside the host's plug-in folder; one that could leave it is refused.
        if (!isSinglePathPart(product->root.buffer)) {
            ++droppedProducts;
            continue;
        }
        products.push_back(std::move(product));
    }
}
