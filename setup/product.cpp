/*
 * Turns the server's answer about one product into versions and plug-in rows and keeps the rows'
 * update flags in line with the selected version. requestUpdate posts the question, and one of two
 * delegates brings back the reply or the failure; both end by telling the front end.
 * parseUpdateInfo needs its order: versions, then rows with their hosts detected, then the
 * selection, which compares the two.
 */
#include "setup/product.h"

#include "core/base/owner.h"
#include "core/task/delegate.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/path_part.h"
#include "setup/qvsetup_event.h"

namespace {

constexpr int kApiVersion = 3;

} // namespace

void cProduct::requestUpdate() {
    cOwner<cTable> body(createTable());
    body->addInt("appid", appid);
    body->addString("platform", platform.buffer);
    body->addInt("api_version", kApiVersion);
    auto* onReply = new cMemberDelegate<cProduct, cTable>(this, &cProduct::onUpdateReply);
    auto* onFailure = new cMemberDelegate<cProduct, cTable>(this, &cProduct::onUpdateFailed);
    // Without a request function nobody takes over the delegates, so they are released here.
    // Neither callback runs, and the front end hears nothing.
    if (!services_.request) {
        onReply->release();
        onFailure->release();
        return;
    }
    // The delegates now belong to the callee, but body is still owned here and let go on return.
    services_.request("/assets/update", body.get(), this, onReply, onFailure);
}

void cProduct::onUpdateReply(cTable* reply, void* /*userData*/) {
    if (reply)
        parseUpdateInfo(*reply);
    if (cQvSetupEvent* sink = events())
        sink->onUpdateChecked(0);
}

void cProduct::onUpdateFailed(cTable* /*failure*/, void* /*userData*/) {
    if (cQvSetupEvent* sink = events())
        sink->onUpdateChecked(1);
}

void cProduct::parseUpdateInfo(const cTable& reply) {
    if (const cList* list = reply.getList("versions")) {
        for (int i = 0; i < list->getCount(); ++i) {
            const cTable* entry = list->getTable(i);
            auto version = std::make_unique<cVersion>();
            if (entry && version->loadFromTable(*entry))
                versions.push_back(std::move(version));
            else
                ++dropped;
        }
    }
    if (const cList* list = reply.getList("plugins")) {
        for (int i = 0; i < list->getCount(); ++i) {
            const cTable* entry = list->getTable(i);
            auto plugin = std::make_unique<cPlugin>(this);
            if (entry) {
                plugin->name = entry->getString("name", "");
                plugin->icon = entry->getString("icon", "");
                plugin->exec = entry->getString("exec", "");
            }
            // The row's name becomes its record folder and a host folder; one that could leave them is
            // not offered.
            if (!entry || !isSinglePathPart(plugin->name.buffer)) {
                ++dropped;
                continue;
            }
            // Reads the install record, so the installed flag and version are set before the
            // update flags are worked out below.
            plugin->detectHost();
            plugins.push_back(std::move(plugin));
        }
    }
    // Three versions select index 2. With none, the selection stays as it was and no
    // onProductChanged is raised from here.
    if (!versions.empty())
        selectVersion(static_cast<int>(versions.size()) - 1);
}

// The index is not checked here; getSelectedVersion answers null for one out of range, and
// refreshUpdateFlags then clears every update flag.
void cProduct::selectVersion(int index) {
    if (index == selectedVersion)
        return;
    selectedVersion = index;
    refreshUpdateFlags();
    if (cQvSetupEvent* sink = events())
        sink->onProductChanged(this);
}

cVersion* cProduct::getSelectedVersion() const {
    return selectedVersion >= 0 && selectedVersion < static_cast<int>(versions.size())
               ? versions[static_cast<size_t>(selectedVersion)].get()
               : nullptr;
}

void cProduct::refreshUpdateFlags() {
    const cVersion* selected = getSelectedVersion();
    for (const auto& plugin : plugins) {
        plugin->flags &= ~kPluginUpdateAvailable;
        // Any difference counts, not only a newer version: with 2.1.0 installed and 2.0.0 selected
        // the row offers an update too, which is how a user goes back.
        if ((plugin->flags & kPluginInstalled) && selected && plugin->version.compare(selected->version) != 0)
            plugin->flags |= kPluginUpdateAvailable;
    }
}
