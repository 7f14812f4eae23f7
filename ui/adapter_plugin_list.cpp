#include "ui/adapter_plugin_list.h"

#include "core/util/util.h"
#include "setup/download_cache.h"
#include "setup/qvsetup.h"
#include "setup/row_job.h"
#include "ui/language_text.h"
#include "ui/prompt.h"
#include "ui/skin_images.h"
#include "ui/toolkit/message_box.h"

#include "ui_row_plugin.h"

#include <QDesktopServices>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kPluginIconSide = 24;
constexpr long long kWholePercent = 100;
constexpr const char* kPluginProperty = "qvPlugin";

void carry(QWidget* widget, cPlugin* plugin) {
    if (widget)
        widget->setProperty(kPluginProperty, QVariant::fromValue(reinterpret_cast<quintptr>(plugin)));
}

cPlugin* carried(const QWidget* widget) {
    return widget ? reinterpret_cast<cPlugin*>(widget->property(kPluginProperty).value<quintptr>()) : nullptr;
}

struct sStateLook {
    const char* text;
    const char* styleClass; // the class gives colour and weight (res/values/classes.json)
};

// The first matching line wins: a busy state before the installed flag.
sStateLook stateLook(const cPlugin& plugin) {
    switch (plugin.state) {
    case kPluginWaiting:
        return {"IDS_WAITING", "stateWaiting"};
    case kPluginInstalling:
        return {"IDS_INSTALLING", "stateBusy"};
    case kPluginUninstalling:
        return {"IDS_UNINSTALLING", "stateBusy"};
    default:
        break;
    }
    if (plugin.flags & kPluginInstalled)
        return {"IDS_INSTALLED", "stateInstalled"};
    // A grey row alone does not say why nothing can be done with it, nor what would help.
    if (!(plugin.flags & kPluginHostFound))
        return {"IDS_HOST_NOT_FOUND", "stateNone"};
    return {"IDS_NOT_INSTALLED", "stateNone"};
}

// What a row with a job under way shows in place of its state: the step, and how far it is in that
// step's own units (a download's percent, files placed or removed of all).
QString busyText(const cPlugin& plugin) {
    const cRowJob& job = *plugin.job;
    const long long done = job.progressDone();
    const long long total = job.progressTotal();
    const char* const plain = job.kind() == eJobKind::kUninstall ? "IDS_UNINSTALLING" : "IDS_INSTALLING";
    switch (job.step()) {
    case eJobStep::kFetching:
        return qv::ui::formattedText("IDS_ROW_DOWNLOADING",
                                     total > 0 ? static_cast<int>(done * kWholePercent / total) : 0);
    case eJobStep::kWaiting:
        return qv::ui::languageText("IDS_WAITING");
    case eJobStep::kStaging:
    case eJobStep::kPlacing:
        return total > 0 ? qv::ui::formattedText("IDS_ROW_INSTALLING", done, total)
                         : qv::ui::languageText(plain);
    case eJobStep::kRemoving:
        return total > 0 ? qv::ui::formattedText("IDS_ROW_REMOVING", done, total)
                         : qv::ui::languageText(plain);
    case eJobStep::kRestoring:
        return qv::ui::languageText("IDS_ROW_RESTORING");
    default:
        return qv::ui::languageText(plain);
    }
}

} // namespace

cAdapterPluginList::cAdapterPluginList(QObject* parent)
    : cListAdapter(parent), isRunning_([](const char* path, uint32_t& id, cString& program) {
          return cUtil::findFileProcessU8(path, id, program);
      }),
      openFolder_([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }) {
    setRowFactory(makeFormRowFactory<Ui::RowPlugin>());
}

int cAdapterPluginList::count() const {
    const cProduct* product = gQvSetup.getCurrentProduct();
    return product ? static_cast<int>(product->plugins.size()) : 0;
}

bool cAdapterPluginList::isLive(const cPlugin* plugin) {
    if (!plugin)
        return false;
    for (const auto& product : gQvSetup.products)
        for (const auto& each : product->plugins)
            if (each.get() == plugin)
                return true;
    return false;
}

cPlugin* cAdapterPluginList::pluginOf(const QWidget* widget) {
    cPlugin* plugin = carried(widget);
    return isLive(plugin) ? plugin : nullptr;
}

QWidget* cAdapterPluginList::createRow() {
    QWidget* row = cListAdapter::createRow();
    row->ensurePolished();
    // A host's name keeps its version whole ("3ds Max 2025", not "3ds Max"); longer ones are cut with an
    // ellipsis and shown whole in the tooltip.
    if (auto* name = row->findChild<QLabel*>(QStringLiteral("txt_name"))) {
        name->ensurePolished();
        // (With a letter to spare: a row's style class may turn a face bolder once bound.)
        name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("SketchUp 2025M")));
    }
    if (auto* install = row->findChild<QPushButton*>(QStringLiteral("btn_install")))
        connect(install, &QPushButton::clicked, this, [this, install] { onInstallClicked(install); });
    if (auto* folder = row->findChild<QPushButton*>(QStringLiteral("btn_folder")))
        connect(folder, &QPushButton::clicked, this, [this, folder] { onFolderClicked(folder); });
    if (auto* update = row->findChild<QPushButton*>(QStringLiteral("lnk_update")))
        connect(update, &QPushButton::clicked, this, [this, update] { onUpdateClicked(update); });
    row->setAcceptDrops(true);
    row->installEventFilter(this);
    return row;
}

namespace {

// The one local zip a drag carries, or "" when it carries anything else.
QString droppedZip(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString file = data->urls().front().toLocalFile();
    return file.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ? file : QString();
}

} // namespace

bool cAdapterPluginList::takesPackage(const cPlugin* plugin) {
    return isLive(plugin) && !plugin->busy() && plugin->state == kPluginIdle &&
           (plugin->flags & kPluginHostFound) && !(plugin->flags & kPluginInstalled) &&
           plugin->product->getSelectedVersion();
}

bool cAdapterPluginList::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return cListAdapter::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    auto* row = qobject_cast<QWidget*>(watched);
    cPlugin* plugin = row ? pluginOf(row) : nullptr;
    const QString file = droppedZip(drop->mimeData());
    if (file.isEmpty() || !takesPackage(plugin)) {
        event->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // Acted on after the drop has returned: a message box must not run inside the drag's own loop.
        QPointer<QWidget> owner = row->window();
        QTimer::singleShot(0, this, [this, plugin, file, owner] {
            if (owner)
                installPackageFile(plugin, file, owner);
        });
    }
    return true;
}

bool cAdapterPluginList::installPackageFile(cPlugin* plugin, const QString& file, QWidget* owner) {
    if (!takesPackage(plugin))
        return false;
    const cVersion* version = plugin->product->getSelectedVersion();
    const QByteArray path = file.toUtf8();
    if (!version->sha256.length) {
        const QString question =
            qv::ui::formattedText("IDS_PACKAGE_UNVERIFIED", path.constData(), version->version);
        if (qv::ui::prompt(owner, question, qv::ui::languageText("IDS_PROMPT"),
                           MB_OKCANCEL | MB_ICONWARNING) != IDOK ||
            !takesPackage(plugin))
            return false;
    }
    const sLocalPackageResult stored =
        storePackageInCache(path.constData(), version->filename.buffer, version->sha256.buffer);
    if (stored.failure != eDownloadFailure::kNone) {
        (void)qv::ui::prompt(owner, qv::ui::formattedText("IDS_PACKAGE_REFUSED", path.constData()),
                             qv::ui::languageText("IDS_PROMPT"), MB_OK | MB_ICONERROR,
                             qv::ui::utf8(stored.reason));
        return false;
    }
    if (!ensureHostNotRunning(plugin, owner) || !takesPackage(plugin))
        return false;
    plugin->product->install(plugin, false);
    notifyDataSetChanged();
    emit jobsChanged();
    return true;
}

void cAdapterPluginList::bind(QWidget* row, int position) {
    auto* install = row->findChild<QPushButton*>(QStringLiteral("btn_install"));
    auto* folder = row->findChild<QPushButton*>(QStringLiteral("btn_folder"));
    auto* update = row->findChild<QPushButton*>(QStringLiteral("lnk_update"));

    // Undo the row's earlier binding: the plug-in it showed no longer points here.
    if (cPlugin* before = pluginOf(row); before && before->row == row)
        before->row = nullptr;
    for (QWidget* widget :
         {row, static_cast<QWidget*>(install), static_cast<QWidget*>(folder), static_cast<QWidget*>(update)})
        carry(widget, nullptr);

    row->setProperty("colorNormal", qv::ui::paletteColor(position % 2 == 0 ? QStringLiteral("rowBgAlt")
                                                                           : QStringLiteral("rowBg")));
    row->setProperty("colorSelected", qv::ui::paletteColor(QStringLiteral("brandTint")));

    const cProduct* product = gQvSetup.getCurrentProduct();
    if (!product || position < 0 || position >= static_cast<int>(product->plugins.size()))
        return;
    cPlugin* plugin = product->plugins[static_cast<size_t>(position)].get();
    plugin->row = row;
    carry(row, plugin);
    carry(install, plugin);
    carry(folder, plugin);
    const bool hostFound = (plugin->flags & kPluginHostFound) != 0;
    const bool updatable = (plugin->flags & kPluginUpdateAvailable) != 0;
    if (updatable)
        carry(update, plugin);

    if (auto* icon = row->findChild<QLabel*>(QStringLiteral("img_icon"))) {
        const QString skin = QStringLiteral("qvskin.%1").arg(qv::ui::utf8(plugin->icon));
        icon->setPixmap(qv::ui::skinPixmap(skin, kPluginIconSide, !hostFound, row->devicePixelRatioF()));
    }
    if (auto* name = row->findChild<QLabel*>(QStringLiteral("txt_name"))) {
        name->setText(qv::ui::utf8(plugin->name));
        qv::ui::setStyleClass(name, hostFound ? QStringLiteral("txtMain") : QStringLiteral("txtSub"));
    }
    const QString failure =
        plugin->failure != kPluginFailNone ? qv::ui::utf8(plugin->failureReason) : QString();
    if (auto* state = row->findChild<QLabel*>(QStringLiteral("txt_state"))) {
        const sStateLook look = stateLook(*plugin);
        state->setText(plugin->busy() ? busyText(*plugin) : qv::ui::languageText(look.text));
        qv::ui::setStyleClass(state, plugin->busy() ? QStringLiteral("stateBusy")
                                                    : QString::fromLatin1(look.styleClass));
        state->setToolTip(failure);
    }
    row->setToolTip(failure);
    if (auto* version = row->findChild<QLabel*>(QStringLiteral("txt_version")))
        version->setText(qv::ui::utf8(plugin->version));
    if (update) {
        update->setVisible(updatable);
        update->setText(qv::ui::languageText("IDS_UPDATE"));
        // A row's other actions wait for its job.
        update->setEnabled(!plugin->busy());
    }
    if (install) {
        // A job that can still stop offers Cancel in the button's place; one that is writing its record
        // is moments from its end.
        const bool stoppable = plugin->busy() && plugin->job->step() != eJobStep::kRecording;
        install->setText(qv::ui::languageText(stoppable                            ? "IDS_CANCEL"
                                              : (plugin->flags & kPluginInstalled) ? "IDS_UNINSTALL"
                                                                                   : "IDS_INSTALL"));
        install->setEnabled(stoppable || (hostFound && plugin->state == kPluginIdle && !plugin->busy()));
    }
    if (folder) {
        // An installed row's button opens its plug-in folder; a row without a host chooses one.
        const bool installedHere = (plugin->flags & kPluginInstalled) && plugin->location.length > 0;
        folder->setEnabled(!plugin->busy() && (installedHere || plugin->entry.length == 0));
        folder->setToolTip(qv::ui::languageText(installedHere ? "IDS_OPEN_FOLDER" : "IDS_SELECT_DIR"));
    }
}

bool cAdapterPluginList::ensureHostNotRunning(cPlugin* plugin, QWidget* owner) {
    // Copies: the prompt runs a nested loop, after which the plug-in may be gone.
    const cString entry = plugin->entry;
    const cString name = plugin->name;
    uint32_t id = 0;
    cString program;
    while (isRunning_(entry.buffer, id, program)) {
        const QString text = id != 0 ? qv::ui::formattedText("IDS_CHECK_RUNNING_PROCESS", name, program,
                                                             static_cast<long long>(id))
                                     : qv::ui::formattedText("IDS_CHECK_RUNNING", name);
        const int answer =
            qv::ui::prompt(owner, text, qv::ui::languageText("IDS_PROMPT"), MB_RETRYCANCEL | MB_ICONWARNING);
        if (answer != IDRETRY)
            return false;
    }
    return isLive(plugin);
}

void cAdapterPluginList::onInstallClicked(QWidget* button) {
    cPlugin* plugin = pluginOf(button);
    if (!plugin)
        return;
    if (plugin->busy()) {
        plugin->product->cancel(plugin);
        notifyDataSetChanged();
        emit jobsChanged();
        return;
    }
    QWidget* owner = button->window();
    if (!(plugin->flags & kPluginInstalled)) {
        if (!ensureHostNotRunning(plugin, owner))
            return;
        plugin->product->install(plugin, true);
        // A job that starts with a download leaves the row idle: redraw it with its Cancel.
        notifyDataSetChanged();
        emit jobsChanged();
        return;
    }
    // The question comes before the running check: asked after it, its OK would sit where the check's
    // Retry was, and a second click meant for Retry would uninstall unread. Asked first, a stray click on
    // Retry only checks again.
    const QString question =
        qv::ui::formattedText("IDS_CONFIRM_UNINSTALL", gLanguage->getString(plugin->product->name.buffer),
                              plugin->version, plugin->name);
    if (qv::ui::prompt(owner, question, qv::ui::languageText("IDS_PROMPT"), MB_OKCANCEL | MB_ICONWARNING) !=
            IDOK ||
        !isLive(plugin) || plugin->busy() || !ensureHostNotRunning(plugin, owner))
        return;
    plugin->product->uninstall(plugin);
    emit jobsChanged();
}

void cAdapterPluginList::onUpdateClicked(QWidget* link) {
    cPlugin* plugin = pluginOf(link);
    if (!plugin || !(plugin->flags & kPluginUpdateAvailable))
        return;
    if (ensureHostNotRunning(plugin, link->window())) {
        plugin->product->update(plugin);
        notifyDataSetChanged();
        emit jobsChanged();
    }
}

void cAdapterPluginList::onFolderClicked(QWidget* button) {
    cPlugin* plugin = pluginOf(button);
    if (!plugin)
        return;
    if ((plugin->flags & kPluginInstalled) && plugin->location.length > 0) {
        openFolder_(qv::ui::utf8(plugin->location));
        return;
    }
    const cString folder = cUtil::selectDirectoryU8(nullptr, gLanguage->getString("IDS_SELECT_DIR"));
    // The dialog ran a nested loop: the row may have gone meanwhile.
    if (folder.length == 0 || !isLive(plugin))
        return;
    if (plugin->chooseFolder(folder.buffer)) {
        notifyDataSetChanged();
        return;
    }
    // Said, so the choice is not silently ignored.
    (void)qv::ui::prompt(button->window(),
                         qv::ui::formattedText("IDS_FOLDER_NO_HOST", folder, plugin->exec, plugin->name),
                         qv::ui::languageText("IDS_PROMPT"), MB_OK | MB_ICONWARNING);
}
