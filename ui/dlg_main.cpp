#include "ui/dlg_main.h"

#include "core/base/owner.h"
#include "core/stream/stream.h"
#include "core/string/string_list.h"
#include "core/util/util.h"
#include "core/value/table.h"
#include "setup/activity_log.h"
#include "setup/builtin_resources.h"
#include "setup/data_folder.h"
#include "setup/download_cache.h"
#include "setup/qvsetup.h"
#include "setup/row_job.h"
#include "ui/adapter_plugin_list.h"
#include "ui/adapter_product_list.h"
#include "ui/dlg_log.h"
#include "ui/language_text.h"
#include "ui/prompt.h"
#include "ui/skin_images.h"
#include "ui/toolkit/line_breaks.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/style_sheet.h"
#include "ui/toolkit/svg_icon.h"

#include "ui_card_details.h"
#include "ui_dlg_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr int kProductLogoSide = 32;
// The splitter's panes start at their ideal widths; the right one takes what the window gains.
constexpr int kProductPaneWidth = 220;
constexpr int kDetailsPaneWidth = 400;
constexpr float kPercent = 100.0f;
constexpr const char* kHrefProperty = "href";

// The address comes from the server: only a web page is opened, never a file or another program.
bool isWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

cDlgMain::cDlgMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui_(new Ui::DlgMain) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // The caption's images are drawn here rather than named in the layout: see svg_icon.h.
    setWindowIcon(qv::ui::svgIcon(QStringLiteral(":/images/logo.svg")));
    ui_->img_logo->setPixmap(qv::ui::svgPixmap(QStringLiteral(":/images/logo.svg")));
    ui_->btn_min->setIcon(qv::ui::svgIcon(QStringLiteral(":/images/cap_min.svg")));
    ui_->btn_restore->setIcon(qv::ui::svgIcon(QStringLiteral(":/images/cap_restore.svg")));
    ui_->btn_max->setIcon(qv::ui::svgIcon(QStringLiteral(":/images/cap_max.svg")));
    ui_->btn_close->setIcon(qv::ui::svgIcon(QStringLiteral(":/images/cap_close.svg")));

    ui_->split->setStretchFactor(0, 0);
    ui_->split->setStretchFactor(1, 1);
    ui_->split->setSizes({kProductPaneWidth, kDetailsPaneWidth});

    productAdapter_ = new cAdapterProductList(this);
    ui_->lst_products->setAdapter(productAdapter_);
    pluginAdapter_ = new cAdapterPluginList(this);
    ui_->lst_plugins->setAdapter(pluginAdapter_);
    ui_->lst_plugins->setEnabled(false);

    ui_->btn_restore->setVisible(false);
    ui_->caption->installEventFilter(this);
    // Reading order, top to bottom; the details card's controls join the chain after the product list
    // when they are made, and the rows' own buttons after the plug-in list.
    QWidget* const tabOrder[] = {ui_->lst_products, ui_->lst_plugins, ui_->cbo_languages,
                                 ui_->btn_clear_cache, ui_->btn_quit};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    connectControls();
}

Ui::CardDetails& cDlgMain::details() {
    if (details_)
        return *details_;
    details_ = std::make_unique<Ui::CardDetails>();
    Ui::CardDetails& card = *details_;
    card.setupUi(ui_->card_details);
    // The style sheet's item height reaches the popup only through a styled delegate.
    card.product_cbo_versions->setItemDelegate(new QStyledItemDelegate(card.product_cbo_versions));
    QJsonObject strings;
    QString error;
    if (qv::ui::loadValues(QStringLiteral("strings"), strings, error)) {
        const QString address = strings.value(QStringLiteral("moreInfoUrl")).toString();
        card.product_lnk_moreinfo->setProperty(kHrefProperty, address);
        card.product_lnk_moreinfo->setToolTip(address);
    }
    QWidget* const tabOrder[] = {ui_->lst_products, card.product_cbo_versions, card.product_btn_log,
                                 card.product_lnk_moreinfo, ui_->lst_plugins};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    connect(card.product_cbo_versions, &QComboBox::activated, this, [](int index) {
        if (cProduct* product = gQvSetup.getCurrentProduct(); product && index >= 0)
            product->selectVersion(index);
    });
    connect(card.product_btn_log, &QPushButton::clicked, this, [] {
        if (cProduct* product = gQvSetup.getCurrentProduct())
            product->loadUpdateLog();
    });
    connect(card.product_lnk_moreinfo, &QPushButton::clicked, this, [this] { (void)openMoreInfo(); });
    textDetails();
    return card;
}

void cDlgMain::textDetails() {
    Ui::CardDetails& card = *details_;
    // These two do not depend on the product, so they follow the language even before one is current.
    card.product_lnk_moreinfo->setText(qv::ui::languageText("IDS_MORE_INFO"));
    card.product_txt_versions->setText(qv::ui::languageText("IDS_AVAILABLE_VERSIONS"));
    if (const cProduct* product = gQvSetup.getCurrentProduct()) {
        card.product_txt_name->setText(qv::ui::languageText(product->name.buffer));
        card.product_txt_desc->setText(
            qv::ui::keepParenthesesTogether(qv::ui::languageText(product->desc.buffer)));
    }
}

void cDlgMain::prepareCards() {
    if (!ui_->card_details->isHidden())
        (void)details();
    if (!ui_->card_plugins->isHidden() && !rowsMeasured_)
        keepRowsWhole();
}

void cDlgMain::setVisible(bool visible) {
    if (visible)
        prepareCards();
    QWidget::setVisible(visible);
}

void cDlgMain::keepRowsWhole() {
    // The list lays its rows out at its own width, whatever their least size: a row squeezed below it
    // would lay its buttons over each other. The list asks for a row's least width (with a host name of
    // the usual length kept whole), so the splitter takes the room from the product list instead.
    // The row is measured with the words it will show in this language, not the layout's placeholders:
    // those are in another script, narrower than some languages' words, and would open that script's
    // font (a CJK face, large and slow to open) for a window that never shows it.
    std::unique_ptr<QWidget> probe(pluginAdapter_->createRow());
    const auto setLongest = [&probe](const char* name, std::initializer_list<const char*> ids) {
        QWidget* const widget = probe->findChild<QWidget*>(QLatin1String(name));
        if (!widget)
            return;
        const QFontMetrics metrics = widget->fontMetrics();
        QString longest;
        for (const char* id : ids) {
            const QString text = qv::ui::languageText(id);
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(longest))
                longest = text;
        }
        // Labels and buttons alike carry their words in the "text" property.
        widget->setProperty("text", longest);
    };
    setLongest("txt_state", {"IDS_NOT_INSTALLED", "IDS_INSTALLED", "IDS_HOST_NOT_FOUND", "IDS_WAITING"});
    setLongest("lnk_update", {"IDS_UPDATE"});
    setLongest("btn_install", {"IDS_INSTALL", "IDS_UNINSTALL", "IDS_CANCEL"});
    const int frame = 2 * ui_->lst_plugins->frameWidth();
    const int scrollBar = ui_->lst_plugins->verticalScrollBar()->sizeHint().width();
    ui_->lst_plugins->setMinimumWidth(probe->minimumSizeHint().width() + frame + scrollBar);
    rowsMeasured_ = true;
}

cDlgMain::~cDlgMain() {
    shutdownEngine();
    gLanguage->removeHandler(this);
    if (gQvSetup.event == this)
        gQvSetup.event = nullptr;
}

void cDlgMain::connectControls() {
    connect(ui_->btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->btn_quit, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->btn_max, &QPushButton::clicked, this, &QWidget::showMaximized);
    connect(ui_->btn_restore, &QPushButton::clicked, this, &QWidget::showNormal);
    connect(ui_->btn_min, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui_->btn_clear_cache, &QPushButton::clicked, this, &cDlgMain::onClearCache);
    connect(ui_->btn_update_all, &QPushButton::clicked, this, &cDlgMain::onUpdateAll);
    connect(ui_->lst_products, &cListView::selectionChanged, this, [this](int position) {
        // A change to no row leaves the current product and its details as they are.
        if (position >= 0)
            onProductSelected(position);
    });
    // activated, not currentIndexChanged: choosing the language already shown still re-binds the lists.
    connect(ui_->cbo_languages, &QComboBox::activated, this, &cDlgMain::onLanguageSelected);
    connect(pluginAdapter_, &cAdapterPluginList::jobsChanged, this, &cDlgMain::syncBusy);
    connect(ui_->startup_btn_retry, &QPushButton::clicked, this, [this] {
        gQvSetup.retryCatalogue();
        showStartup();
    });
}

void cDlgMain::init() {
    start(nullptr, nullptr, nullptr);
}

void cDlgMain::init(const cStringList& arguments, const char* programFileName, cTable* servers) {
    start(&arguments, programFileName, servers);
}

void cDlgMain::start(const cStringList* arguments, const char* programFileName, cTable* servers) {
    const std::string languages = builtinLanguageTable();
    if (!servers)
        servers = builtinServerTable();
    // Before the engine starts, so the language it selects re-texts this window.
    gLanguage->addHandler(this);
    started_ = true;
    if (arguments)
        gQvSetup.start(*arguments, programFileName, this, languages.c_str(),
                       static_cast<int>(languages.size()), servers);
    else
        gQvSetup.init(this, languages.c_str(), static_cast<int>(languages.size()), servers);
    productAdapter_->notifyDataSetChanged();
    pluginAdapter_->notifyDataSetChanged();
    showStartup();
    // Said once: what the start mended of jobs an earlier run left half done.
    QStringList mended;
    for (const cString& line : gQvSetup.recovered)
        mended << qv::ui::utf8(line);
    recoveryNote_ = mended.join(QStringLiteral("; "));
    ui_->txt_msg->setText(recoveryNote_);
    ui_->txt_msg->setToolTip(recoveryNote_);
}

bool cDlgMain::anyJob() {
    for (const auto& product : gQvSetup.products) {
        for (const auto& plugin : product->plugins) {
            if (plugin->busy())
                return true;
        }
    }
    return false;
}

void cDlgMain::shutdownEngine() {
    if (!started_)
        return;
    started_ = false;
    gQvSetup.shutdown();
    jobFrom_.clear();
    // The products are gone: no row may keep showing (or pointing at) one.
    productAdapter_->notifyDataSetChanged();
    pluginAdapter_->notifyDataSetChanged();
}

void cDlgMain::centreOn(QScreen* screen) {
    if (!screen)
        screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The layout's minimum is the window's ideal least size, not a right to leave the screen.
    if (designMinimum_.isEmpty())
        designMinimum_ = minimumSize();
    const QRect fitted = fittedGeometry(screen->availableGeometry(), size(), designMinimum_);
    setMinimumSize(fitted.size().boundedTo(designMinimum_));
    resize(fitted.size());
    move(fitted.topLeft());
}

QRect cDlgMain::fittedGeometry(const QRect& available, const QSize& wanted, const QSize& minimum) {
    // Never larger than the screen's free area, even where that is below the layout's minimum (a
    // 1024x600 screen at 200 % leaves 512x300); centred, the caption's edge on screen.
    const QSize size = wanted.expandedTo(minimum).boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - size.width()));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - size.height()));
    return frame;
}

cListView* cDlgMain::productList() const {
    return ui_->lst_products;
}
cListView* cDlgMain::pluginList() const {
    return ui_->lst_plugins;
}
QLabel* cDlgMain::statusLine() const {
    return ui_->txt_msg;
}

void cDlgMain::onPluginListChanged() {
    pluginAdapter_->notifyDataSetChanged();
}

void cDlgMain::onDownloadProgress(cVersion* version, float fraction) {
    if (!version)
        return;
    const int percent = static_cast<int>(fraction * kPercent);
    ui_->txt_msg->setText(qv::ui::formattedText("IDS_STATUS_DOWNLOADING", percent, version->filename));
    // The rows waiting for this download show its progress too.
    if (const cProduct* product = gQvSetup.getCurrentProduct()) {
        for (const auto& plugin : product->plugins) {
            if (plugin->busy() && plugin->job->step() == eJobStep::kFetching && plugin->row) {
                const int position = ui_->lst_plugins->positionOf(static_cast<QWidget*>(plugin->row));
                if (position >= 0)
                    pluginAdapter_->notifyItemChanged(position);
            }
        }
    }
}

std::vector<cPlugin*> cDlgMain::updatableRows() {
    std::vector<cPlugin*> rows;
    for (const auto& product : gQvSetup.products) {
        for (const auto& plugin : product->plugins) {
            if ((plugin->flags & kPluginUpdateAvailable) && !plugin->busy())
                rows.push_back(plugin.get());
        }
    }
    return rows;
}

void cDlgMain::syncBusy() {
    // Clearing the cache under a running download would pull the file from under it.
    ui_->btn_clear_cache->setEnabled(!anyJob());
    const int updatable = static_cast<int>(updatableRows().size());
    ui_->btn_update_all->setText(qv::ui::formattedText("IDS_UPDATE_ALL", updatable));
    ui_->btn_update_all->setVisible(updatable > 0);
}

void cDlgMain::onUpdateAll() {
    // The list is taken first: each update changes the rows' flags as it goes.
    for (cPlugin* plugin : updatableRows()) {
        // A prompt runs a loop of its own, in which the engine may have changed: each row is looked up
        // again before it is used.
        if (!cAdapterPluginList::isLive(plugin) || plugin->busy() ||
            !(plugin->flags & kPluginUpdateAvailable))
            continue;
        if (pluginAdapter_->ensureHostNotRunning(plugin, this))
            plugin->product->update(plugin);
    }
    pluginAdapter_->notifyDataSetChanged();
    syncBusy();
}

void cDlgMain::onUpdateChecked(int error) {
    ui_->txt_msg->setText(recoveryNote_);
    ui_->txt_msg->setToolTip(recoveryNote_);
    if (error == 1) {
        ui_->txt_msg->setText(qv::ui::languageText("IDS_NETWORK_ERROR"));
        ui_->txt_msg->setToolTip(qv::ui::utf8(gQvSetup.lastNetworkError));
    }
    // Raises the selection change, and so fills the details, only when the selection moves.
    ui_->lst_products->setSelection(gQvSetup.current);
    productAdapter_->notifyDataSetChanged();
    ui_->lst_plugins->setEnabled(true);
    pluginAdapter_->notifyDataSetChanged();
    syncBusy();
}

void cDlgMain::onCatalogueChecked(int /*error*/) {
    showStartup();
}

void cDlgMain::showStartup() {
    using eCatalogue = cQvSetup::eCatalogue;
    const eCatalogue state = gQvSetup.catalogue;
    const bool waiting = state == eCatalogue::kWaiting || state == eCatalogue::kNotAsked;
    const bool failed = state == eCatalogue::kFailed;
    ui_->card_startup->setVisible(waiting || failed);
    ui_->card_details->setVisible(!waiting && !failed);
    ui_->card_plugins->setVisible(!waiting && !failed);
    if (isVisible())
        prepareCards();
    ui_->startup_txt_msg->setText(qv::ui::languageText(failed ? "IDS_CONNECT_FAILED" : "IDS_CONNECTING"));
    // The technical reason, for whoever helps the user; selectable, so it can be copied.
    ui_->startup_txt_detail->setText(failed ? qv::ui::utf8(gQvSetup.lastNetworkError) : QString());
    ui_->startup_txt_detail->setVisible(failed && gQvSetup.lastNetworkError.length > 0);
    ui_->startup_btn_retry->setText(qv::ui::languageText("IDS_RETRY"));
    ui_->startup_btn_retry->setVisible(failed);
    if (failed && ui_->startup_btn_retry->isVisible())
        ui_->startup_btn_retry->setFocus();
}

void cDlgMain::onShowUpdateLog(cProduct* product) {
    // Built on first use: most runs never open it, and its widgets would only slow the start.
    if (!dlgLog_)
        dlgLog_ = new cDlgLog(this);
    dlgLog_->show(product);
}

void cDlgMain::onProductChanged(cProduct* product) {
    pluginAdapter_->notifyDataSetChanged();
    // A version chosen may make an update of some row available, or take it away.
    productAdapter_->notifyDataSetChanged();
    syncBusy();
    // The current product's versions may arrive after its row was selected (its own update reply comes
    // later than the first one): the combo follows them, or it would stay empty.
    if (product && product == gQvSetup.getCurrentProduct() &&
        ui_->lst_products->selection() == gQvSetup.current)
        fillVersions(*product);
}

void cDlgMain::fillVersions(const cProduct& product) {
    QComboBox* const versions = details().product_cbo_versions;
    const QSignalBlocker quiet(versions);
    versions->clear();
    for (const auto& version : product.versions)
        versions->addItem(qv::ui::utf8(version->version));
    versions->setCurrentIndex(product.selectedVersion);
}

void cDlgMain::onInstallProgress(cPlugin* plugin, int fileIndex) {
    showInstallStep(plugin, fileIndex, "IDS_STATUS_INSTALLING");
    // The end of a job (the row idle again) that failed; a job being queued clears the failure first.
    if (plugin && fileIndex == -1 && !plugin->busy() && plugin->state == kPluginIdle)
        jobEnded(plugin, false);
}

void cDlgMain::onUninstallProgress(cPlugin* plugin, int fileIndex) {
    showInstallStep(plugin, fileIndex, "IDS_STATUS_UNINSTALLING");
    // An uninstall that could not remove a file removed nothing and says why.
    if (plugin && fileIndex == -1 && !plugin->busy() && plugin->state == kPluginIdle)
        jobEnded(plugin, true);
}

void cDlgMain::jobEnded(cPlugin* plugin, bool uninstall) {
    recoveryNote_.clear();
    // An update done (or an install of the newest version) takes the product's badge away.
    productAdapter_->notifyDataSetChanged();
    const auto before = jobFrom_.find(plugin);
    const QString from = before != jobFrom_.end() ? before->second : QString();
    if (before != jobFrom_.end())
        jobFrom_.erase(before);
    // A job the user stopped needs no box: the row shows it as it was.
    if (plugin->failure != kPluginFailNone && plugin->failure != kPluginFailCancelled) {
        showJobFailure(plugin, uninstall);
    } else if (plugin->failure == kPluginFailNone) {
        // Said once it is done, so a user knows it went through.
        QString line = uninstall ? qv::ui::formattedText("IDS_DONE_UNINSTALLED", plugin->name)
                       : from.isEmpty()
                           ? qv::ui::formattedText("IDS_DONE_INSTALLED", plugin->version, plugin->name)
                           : qv::ui::formattedText("IDS_DONE_UPDATED", plugin->name, plugin->version);
        if (plugin->notice.length > 0)
            line += QStringLiteral("; ") + qv::ui::utf8(plugin->notice);
        ui_->txt_msg->setText(line);
        ui_->txt_msg->setToolTip(line);
    }
    // The user asked to close once the running jobs were stopped and put back.
    if (closeWhenIdle_ && !anyJob())
        QTimer::singleShot(0, this, &QWidget::close);
}

void cDlgMain::showInstallStep(cPlugin* plugin, int fileIndex, const char* formatId) {
    syncBusy();
    if (!plugin)
        return;
    if (plugin->row) {
        const int position = ui_->lst_plugins->positionOf(static_cast<QWidget*>(plugin->row));
        if (position >= 0)
            pluginAdapter_->notifyItemChanged(position);
    }
    if (fileIndex == -1) {
        ui_->txt_msg->clear();
        // Queued: what the row had before, so its end can say installed or updated.
        if (plugin->state == kPluginWaiting)
            jobFrom_[plugin] = qv::ui::utf8(plugin->version);
        return;
    }
    if (fileIndex < 0 || fileIndex >= static_cast<int>(plugin->files.size()))
        return;
    ui_->txt_msg->setText(
        qv::ui::formattedText(formatId, plugin->progress, plugin->files[static_cast<size_t>(fileIndex)]));
}

void cDlgMain::showJobFailure(cPlugin* plugin, bool uninstall) {
    const char* formatId = uninstall ? "IDS_UNINSTALL_FAILED" : "IDS_INSTALL_FAILED";
    // What happened in plain words with what to do next; the engine's own words go under Details.
    const char* advice = failureAdviceId(plugin->failure, uninstall);
    const cString name = plugin->name;
    const cString words = gLanguage->getString(advice);
    // The log file holds the requests and steps that led here, for whoever looks into it further.
    const QString reason = qv::ui::utf8(plugin->failureReason) + QStringLiteral("\n\n") +
                           qv::ui::formattedText("IDS_DETAILS_LOG_FILE", cActivityLog::path());
    // Told after the engine's event has returned: the box runs a loop of its own, which must not run
    // inside the engine's callback.
    QTimer::singleShot(0, this, [this, name, words, reason, formatId] {
        (void)qv::ui::prompt(this, qv::ui::formattedText(formatId, name, words),
                             qv::ui::languageText("IDS_PROMPT"), MB_OK | MB_ICONERROR, reason);
    });
}

void cDlgMain::onProductSelected(int index) {
    gQvSetup.setCurrentProduct(index);
    const cProduct* product = gQvSetup.getCurrentProduct();
    if (!product)
        return;
    Ui::CardDetails& card = details();
    card.product_img_logo->setPixmap(
        qv::ui::skinPixmap(QStringLiteral("qvskin.%1_32").arg(qv::ui::utf8(product->icon)), kProductLogoSide,
                           false, devicePixelRatioF()));
    card.product_txt_name->setText(qv::ui::languageText(product->name.buffer));
    card.product_txt_desc->setText(
        qv::ui::keepParenthesesTogether(qv::ui::languageText(product->desc.buffer)));
    card.product_lnk_moreinfo->setProperty(kHrefProperty, qv::ui::utf8(product->help));
    card.product_lnk_moreinfo->setToolTip(qv::ui::utf8(product->help));
    // A link that would open nothing is not offered.
    card.product_lnk_moreinfo->setVisible(isWebAddress(QUrl(qv::ui::utf8(product->help), QUrl::StrictMode)));
    fillVersions(*product);
    card.product_btn_log->setToolTip(qv::ui::languageText("IDS_SHOW_LOG"));
}

void cDlgMain::onLanguageSelected(int index) {
    (void)gLanguage->selectIndex(index);
    // Kept for the next start.
    if (const sLanguage* chosen = gLanguage->getItem(gLanguage->getCurrentIndex()))
        (void)saveLanguageChoice(chosen->code.buffer);
    productAdapter_->notifyDataSetChanged();
    pluginAdapter_->notifyDataSetChanged();
}

void cDlgMain::onLanguageChanged(cLanguage* /*language*/) {
    const QString title = qv::ui::languageText("IDS_MAIN_TITLE");
    ui_->txt_title->setText(title);
    setWindowTitle(title);
    ui_->txt_language->setText(qv::ui::languageText("IDS_LANGUAGE"));
    {
        const QSignalBlocker quiet(ui_->cbo_languages);
        ui_->cbo_languages->clear();
        for (int i = 0; i < gLanguage->getCount(); ++i)
            if (const sLanguage* language = gLanguage->getItem(i))
                ui_->cbo_languages->addItem(qv::ui::utf8(language->name));
        ui_->cbo_languages->setCurrentIndex(gLanguage->getCurrentIndex());
    }
    ui_->btn_quit->setText(qv::ui::languageText("IDS_QUIT"));
    ui_->btn_clear_cache->setText(qv::ui::languageText("IDS_CLEAR_CACHE"));
    rowsMeasured_ = false;
    if (isVisible())
        prepareCards();
    // A card not made yet takes its words when it is.
    if (details_)
        textDetails();
    if (started_)
        showStartup();
}

void cDlgMain::onClearCache() {
    const bool cleared = clearDownloadCache();
    (void)qv::ui::prompt(
        this, qv::ui::languageText(cleared ? "IDS_CLEAR_CACHE_DONE" : "IDS_CLEAR_CACHE_FAILED"),
        qv::ui::languageText("IDS_PROMPT"), MB_OK | (cleared ? MB_ICONINFORMATION : MB_ICONWARNING));
}

bool cDlgMain::openMoreInfo() {
    const QUrl address(details().product_lnk_moreinfo->property(kHrefProperty).toString(), QUrl::StrictMode);
    return isWebAddress(address) && QDesktopServices::openUrl(address);
}

void cDlgMain::syncMaxRestore() {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    const bool maximized = (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    // Hide first, so the two never show together.
    (maximized ? ui_->btn_max : ui_->btn_restore)->setVisible(false);
    (maximized ? ui_->btn_restore : ui_->btn_max)->setVisible(true);
}

void cDlgMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        syncMaxRestore();
}

void cDlgMain::closeEvent(QCloseEvent* event) {
    if (anyJob()) {
        // Closing now would cut a job off halfway: stop it (it puts back what it changed) or wait.
        event->ignore();
        if (closeWhenIdle_)
            return;
        if (qv::ui::prompt(this, qv::ui::languageText("IDS_CONFIRM_STOP_JOBS"),
                           qv::ui::languageText("IDS_PROMPT"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return;
        closeWhenIdle_ = true;
        for (const auto& product : gQvSetup.products) {
            for (const auto& plugin : product->plugins)
                product->cancel(plugin.get());
        }
        pluginAdapter_->notifyDataSetChanged();
        if (anyJob())
            return;
    }
    shutdownEngine();
    if (dlgLog_)
        dlgLog_->hide();
    event->accept();
}

void cDlgMain::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button, as in a dialog (a button outside one takes only Space itself).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            button && button->isEnabled() && button->isVisible() && button->window() == this) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool cDlgMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->caption) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                isMaximized() ? showNormal() : showMaximized();
                return true;
            }
            break;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || isMaximized())
                break;
            if (windowHandle() && windowHandle()->startSystemMove())
                return true;
            dragging_ = true;
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
