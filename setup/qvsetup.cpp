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
#include "setup/activity_log.h"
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
#include <memory>
#include <string>

cQvSetup gQvSetup;

// One API request on its way: what is needed to send it again to another server of the list when the
// chosen one fails, and the caller's delegates, owned until one of them is called. Shared by the pair of
// delegates handed to the HTTP client for each sending; made, called and released on the UI thread.
struct sApiCall {
    std::string path;
    cOwner<cTable> body; // a copy of the caller's args, sent again as they were; null for none
    void* userData = nullptr;
    cDelegate<cTable>* onSuccess = nullptr;
    cDelegate<cTable>* onError = nullptr;
    sServer sentTo; // a copy: the list may grow while the request is out
    int sendings = 0;

    ~sApiCall() {
        if (onSuccess)
            onSuccess->release();
        if (onError)
            onError->release();
    }
};

namespace {

constexpr int kApiVersion = 3;

// Whether a failed request may fare better at another server: nothing answered, or the server said it
// is failing or busy. A refusal (4xx) or a reply that is no JSON would be the same anywhere.
bool worthAnotherServer(const cTable* failure) {
    const int code = failure ? failure->getInt("code", 0) : 0;
    return code == 0 || code >= 500 || code == 408 || code == 429;
}

class cApiCallDelegate final : public cDelegate<cTable> {
public:
    cApiCallDelegate(std::shared_ptr<sApiCall> call, bool success)
        : call_(std::move(call)), success_(success) {}

    void release() override { delete this; }
    void invoke(cTable* reply, void*) override {
        sApiCall& call = *call_;
        if (success_) {
            if (call.onSuccess)
                call.onSuccess->invoke(reply, call.userData);
            return;
        }
        // Before the caller hears of it: another server of the list, when one is left, gets the request.
        if (worthAnotherServer(reply) && gQvSetup.sendAgainElsewhere(call_))
            return;
        gQvSetup.noteNetworkFailure(reply);
        if (call.onError)
            call.onError->invoke(reply, call.userData);
    }

private:
    std::shared_ptr<sApiCall> call_;
    bool success_;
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
        gQvSetup.noteNetworkFailure(failure.get());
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
    if (auto* curl = dynamic_cast<cHttpCURL*>(gHttp)) {
        if (options.caBundle.length > 0)
            curl->caBundle = options.caBundle;
        // Every request of the run goes into the log file, for whoever must find out later what failed.
        curl->observer = &cActivityLog::request;
        // A proxy named on the command line wins over the setting; either wins over the environment's
        // and the system's. "none" goes direct even where those name one.
        const cString proxy = options.proxy.length > 0 ? options.proxy : savedProxySetting();
        curl->proxySet = proxy.length > 0;
        curl->proxy = proxy.compare("none", true) == 0 ? cString() : proxy;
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
    if (servers.chosen()) {
        auto call = std::make_shared<sApiCall>();
        call->path = path ? path : "";
        if (args)
            call->body.reset(args->clone());
        call->userData = userData;
        call->onSuccess = onSuccess;
        call->onError = onError;
        send(call);
        return;
    }
    auto* unsent = new sUnsentRequest{userData, onSuccess, onError};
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

void cQvSetup::send(const std::shared_ptr<sApiCall>& call) {
    call->sentTo = *servers.chosen();
    ++call->sendings;
    gHttp->postJsonAsync(servers.urlFor(call->path.c_str()).buffer, call->body.get(),
                         servers.timeoutSeconds(), call->userData, new cApiCallDelegate(call, true),
                         new cApiCallDelegate(call, false));
}

bool cQvSetup::sendAgainElsewhere(const std::shared_ptr<sApiCall>& call) {
    // Each server of the list is asked at most once per request.
    if (call->sendings >= servers.count() || !servers.failOver(call->sentTo))
        return false;
    const std::string line = std::string(call->sentTo.host.buffer) + ":" + std::to_string(call->sentTo.port) +
                             " did not answer " + call->path + "; asking " + servers.chosen()->host.buffer +
                             ":" + std::to_string(servers.chosen()->port);
    cActivityLog::write("server", line.c_str());
    send(call);
    return true;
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
    // A server that answered after another was found down stays the choice for the rest of the run: a
    // new draw could land on the one that is down.
    if (!servers.failedOver())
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
