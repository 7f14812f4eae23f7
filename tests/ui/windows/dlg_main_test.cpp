/*
 * Drives the installer's main window the way the engine and a user would and checks what its
 * widgets, prompts and shared state show afterwards. The fixture registers the window as
 * gQvSetup.event and as a language handler; tests then call its on... callbacks directly or send
 * clicks, keys and drag events. Tests that read product details or plug-in rows call firstReply
 * first, because the lists are filled by that reply. Two suites work without the fixture: one
 * checks pure geometry, the other builds a new window for each language.
 */
#include "ui/dlg_main.h"

#include "setup/activity_log.h"
#include "setup/download_cache.h"
#include "ui/adapter_plugin_list.h"
#include "ui/dlg_log.h"
#include "ui/language_look.h"
#include "ui/toolkit/eliding_label.h"
#include "ui/toolkit/list_view.h"
#include "ui/toolkit/message_box.h"

#include "ui/support/ui_world.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Catches the addresses the window asks the desktop to open.
class cUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot with this name and a QUrl argument: setUrlHandler is given the name as a
    // string and calls it through the meta-object. That is also why the class has Q_OBJECT and the
    // moc output is included at the end.
    void open(const QUrl& url) { opened.append(url); }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        one_ = world_.addProduct("P_ONE", "tessel");
        // The order counts: 1.2 gets index 0 and 1.3 index 1, and tests use these indexes
        // directly. The last one added is the one selected by default. P_TWO gets no version and
        // no plug-in, so that switching to it shows the empty state.
        cUiWorld::addVersion(one_, "1.2");
        cUiWorld::addVersion(one_, "1.3");
        plugin_ = cUiWorld::addPlugin(one_, "SU 2021", kPluginHostFound, kPluginIdle, "/h/SketchUp.exe");
        two_ = world_.addProduct("P_TWO", "vanta");
        gQvSetup.event = &window_;
        gLanguage->addHandler(&window_);
        // Called by hand so that the window has its texts in the current language before it is
        // shown and a test reads them.
        window_.onLanguageChanged(gLanguage);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    template <class tWidget = QWidget>
    tWidget* control(const char* name) {
        // Null when no child has both this name and this type, so a caller that passes a wrong
        // widget type gets null as well.
        return window_.findChild<tWidget*>(QString::fromLatin1(name));
    }
    QString rowText(int position, const char* name) {
        // rowAt gives null for a position without a row. A missing row or label becomes a text
        // that no test expects, so the comparison fails with a readable message instead of a
        // crash.
        QWidget* row = window_.pluginList()->rowAt(position);
        auto* label = row ? row->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QStringLiteral("<no row>");
    }
    // The first update reply: selects the current product and fills its details.
    void firstReply() {
        // The index has to be set before the reply is raised, since the reply shows the product it
        // points to. The argument 0 means success; a non-zero result takes the network error path.
        gQvSetup.current = 0;
        window_.onUpdateChecked(0);
    }

    // Constructed before window_ and destroyed after it, so the world is in place for the whole
    // life of the window.
    cUiWorld world_;
    cProduct* one_ = nullptr;
    cProduct* two_ = nullptr;
    cPlugin* plugin_ = nullptr;
    cDlgMain window_;
};

TEST_F(MainWindowTest, TheFirstReplyFillsTheDetailsAndEnablesThePlugins) {
    // The plug-in list starts disabled and is enabled by the first reply, whether that reply
    // succeeded or not.
    EXPECT_FALSE(window_.pluginList()->isEnabled());
    firstReply();
    EXPECT_TRUE(window_.pluginList()->isEnabled());
    EXPECT_EQ(window_.productList()->selection(), 0);
    EXPECT_EQ(control<QLabel>("product_txt_name")->text(), QStringLiteral("Product One"));
    EXPECT_EQ(control<QLabel>("product_txt_desc")->text(), QStringLiteral("The first product"));
    auto* versions = control<QComboBox>("product_cbo_versions");
    ASSERT_EQ(versions->count(), 2);
    EXPECT_EQ(versions->currentIndex(), 1);
    EXPECT_EQ(rowText(0, "txt_name"), QStringLiteral("SU 2021"));

    // Another product without versions: the combo is emptied.
    window_.productList()->setSelection(1);
    EXPECT_EQ(gQvSetup.current, 1);
    EXPECT_EQ(control<QLabel>("product_txt_name")->text(), QStringLiteral("Product Two"));
    EXPECT_EQ(versions->count(), 0);
    EXPECT_EQ(window_.pluginList()->rowAt(0), nullptr);
    // Its versions arrive later: the combo follows.
    cUiWorld::addVersion(two_, "2.0");
    // The combo is not tied to the version list: it is refilled only when the window is told that
    // the product changed. With one version, the selected index is 0.
    window_.onProductChanged(two_);
    EXPECT_EQ(versions->count(), 1);
    EXPECT_EQ(versions->currentIndex(), 0);

    // A change to no row keeps the product and its details.
    window_.productList()->setSelection(-1);
    EXPECT_EQ(gQvSetup.current, 1);
    EXPECT_EQ(control<QLabel>("product_txt_name")->text(), QStringLiteral("Product Two"));
}

TEST_F(MainWindowTest, ALanguageSwitchReTextsTheWindowAndRowsAndTheSameLanguageOnlyReBinds) {
    firstReply();
    auto* languages = control<QComboBox>("cbo_languages");
    ASSERT_EQ(languages->count(), 2);
    EXPECT_EQ(languages->itemText(0), QStringLiteral("简体中文"));
    EXPECT_EQ(languages->currentIndex(), 1);
    EXPECT_EQ(control<QLabel>("txt_title")->text(), QStringLiteral("QELVO Plugin Installer [2026-09-24]"));
    EXPECT_EQ(control<QPushButton>("btn_quit")->text(), QStringLiteral("Quit"));
    EXPECT_EQ(control<QPushButton>("product_lnk_moreinfo")->text(), QStringLiteral("More info"));
    EXPECT_EQ(rowText(0, "txt_state"), QStringLiteral("Not Installed"));

    // QComboBox raises activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it itself. Index 0 is Chinese and index 1 English, as checked above.
    emit languages->activated(0);
    struct sExpect {
        const char* name;
        QString text;
    };
    const sExpect chinese[] = {
        {"txt_title", QStringLiteral("QELVO插件安装程序 [2026-09-24]")},
        {"txt_language", QStringLiteral("语言选择")},
        {"btn_quit", QStringLiteral("退出")},
        {"btn_clear_cache", QStringLiteral("清理缓存")},
        {"product_lnk_moreinfo", QStringLiteral("更多信息")},
        {"product_txt_versions", QStringLiteral("可用版本")},
        {"product_txt_name", QStringLiteral("一")},
    };
    for (const sExpect& e : chinese) {
        // The list mixes labels and buttons, so the widget is fetched as a plain QWidget and its
        // text read through the property both classes have.
        QWidget* widget = control(e.name);
        ASSERT_TRUE(widget) << e.name;
        const QString text = widget->property("text").toString();
        EXPECT_EQ(text, e.text) << e.name;
    }
    EXPECT_EQ(rowText(0, "txt_state"), QStringLiteral("未安装"));
    EXPECT_EQ(languages->currentIndex(), 0);

    // The language already shown: nothing is re-texted, but the rows are bound again.
    control<QLabel>("txt_title")->setText(QStringLiteral("marker"));
    window_.pluginList()
        ->rowAt(0)
        ->findChild<QLabel*>(QStringLiteral("txt_state"))
        ->setText(QStringLiteral("stale"));
    emit languages->activated(0);
    EXPECT_EQ(control<QLabel>("txt_title")->text(), QStringLiteral("marker"));
    EXPECT_EQ(rowText(0, "txt_state"), QStringLiteral("未安装"));
}

TEST_F(MainWindowTest, MaximiseAndRestoreShowExactlyOneOfTheirButtons) {
    auto* max = control<QPushButton>("btn_max");
    auto* restore = control<QPushButton>("btn_restore");
    // True only when the two visibilities differ, so it fails both when both buttons show and when
    // neither does. isVisibleTo asks about the button relative to the window and does not depend
    // on the window itself being on screen.
    auto oneShown = [&] { return max->isVisibleTo(&window_) != restore->isVisibleTo(&window_); };
    EXPECT_TRUE(max->isVisibleTo(&window_));
    EXPECT_TRUE(oneShown());
    QTest::mouseClick(max, Qt::LeftButton);
    // The window system may apply the new state later, so the test runs the event loop until the
    // window reports it. The same holds for restoring below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isMaximized(); }));
    EXPECT_TRUE(restore->isVisibleTo(&window_));
    EXPECT_TRUE(oneShown());
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isMaximized(); }));
    EXPECT_TRUE(max->isVisibleTo(&window_));
    EXPECT_TRUE(oneShown());
}

TEST_F(MainWindowTest, TheStatusLineFormatsProgressWithTheFullWidthColon) {
    firstReply();
    // Two entries, so 0 and 1 are the valid file indexes in the cases below; 5 lies past the end
    // and -1 marks the end of a job.
    plugin_->files = {"qelvo/main.rb", "qelvo/lib/"};
    plugin_->progress = 50;
    plugin_->version = "1.2";
    QLabel* status = window_.statusLine();
    struct sCase {
        const char* language;
        std::function<void()> raise;
        QString expected;
    };
    // The cases run in order on one status line. A fraction of 0.429 gives 42.9, cut to 42 and not
    // rounded to 43. Index 5 names no file, so the line keeps the text of the case before it,
    // still in Chinese although the language is English again by then. The last case says
    // Installed and not Updated, because no queued call came first from which the window could
    // know an earlier version.
    const sCase cases[] = {
        {"en-WW", [&] { window_.onDownloadProgress(one_->versions[1].get(), 0.429f); },
         QStringLiteral("Downloading [42%]：package-1.3.zip")},
        {"en-WW", [&] { window_.onInstallProgress(plugin_, 1); },
         QStringLiteral("Installing [50%]：qelvo/lib/")},
        {"en-WW", [&] { window_.onUninstallProgress(plugin_, 0); },
         QStringLiteral("Uninstalling [50%]：qelvo/main.rb")},
        {"zh-CN", [&] { window_.onInstallProgress(plugin_, 0); },
         QStringLiteral("正在安装[50%]：qelvo/main.rb")},
        {"en-WW", [&] { window_.onInstallProgress(plugin_, 5); },
         QStringLiteral("正在安装[50%]：qelvo/main.rb")},
        // The end of a job that went through says so.
        {"en-WW", [&] { window_.onInstallProgress(plugin_, -1); },
         QStringLiteral("Installed 1.2 for SU 2021")},
    };
    for (const sCase& c : cases) {
        ASSERT_TRUE(gLanguage->selectLanguage(c.language));
        c.raise();
        EXPECT_EQ(status->text(), c.expected);
    }
}

TEST_F(MainWindowTest, AServersFormatWithOtherConversionsFallsBackToTheBuiltInText) {
    // Both language columns replace the download text with one whose conversions do not fit the
    // arguments. In a printf-style format %n writes to memory through an argument, so such a text
    // must not be used for formatting; the built-in one has to appear instead.
    const char* hostile = "ID,zh-CN,en-WW\r\nIDS_STATUS_DOWNLOADING,%s%s%n,%s%s%n\r\n";
    gLanguage->parseCsv(hostile, static_cast<int>(std::char_traits<char>::length(hostile)));
    window_.onDownloadProgress(one_->versions[0].get(), 1.0f);
    EXPECT_EQ(window_.statusLine()->text(), QStringLiteral("Downloading [100%]：package-1.2.zip"));
}

TEST_F(MainWindowTest, ANetworkErrorCarriesItsReasonUntilAReplyClearsIt) {
    // Set before the callback, which takes the reason for the tooltip from here. The line itself
    // shows only the short text, and a later reply with 0 clears both.
    gQvSetup.lastNetworkError = "connection refused by 127.0.0.1";
    window_.onUpdateChecked(1);
    EXPECT_EQ(window_.statusLine()->text(), QStringLiteral("Network error!"));
    EXPECT_EQ(window_.statusLine()->toolTip(), QStringLiteral("connection refused by 127.0.0.1"));
    EXPECT_TRUE(window_.pluginList()->isEnabled()) << "the lists refresh even after a failure";
    window_.onUpdateChecked(0);
    EXPECT_TRUE(window_.statusLine()->text().isEmpty());
    EXPECT_TRUE(window_.statusLine()->toolTip().isEmpty());
}

// A failed job is told in plain words with the next step; the engine's own words go under Details and
// stay on the row's tooltip.
TEST_F(MainWindowTest, AFailedInstallOrUninstallIsToldWithWhatToDoAndItsReason) {
    firstReply();
    struct sCase {
        // A pointer to the callback lets one loop cover installing and uninstalling, which share
        // the signature but differ in the wording they produce.
        void (cDlgMain::*progress)(cPlugin*, int);
        int failure;
        const char* reason;
        const char* told;
    };
    const sCase cases[] = {
        {&cDlgMain::onInstallProgress, kPluginFailFile,
         "x.zip could not be stored in the download cache: the disk is full",
         "Installing [SU 2021] failed: the package could not be saved on this computer. Free some disk space "
         "and try "
         "again."},
        {&cDlgMain::onInstallProgress, kPluginFailNetwork,
         "the connection broke off (libcurl: transfer closed)",
         "Installing [SU 2021] failed: the package could not be downloaded. Check the internet connection "
         "and try "
         "again."},
        {&cDlgMain::onUninstallProgress, kPluginFailUnpack, "a.rb is in use by another program",
         "Uninstalling [SU 2021] failed: a file could not be removed from the host's folder. Close the "
         "programs that "
         "use it and try again."},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.told);
        world_.prompts.clear();
        // The value -1 is passed both when a job is queued and when it ends; the plug-in's state
        // tells the two apart. Waiting means queued, so nothing is reported. Idle means ended, and
        // then failure decides between a success line and a prompt.
        plugin_->state = kPluginWaiting;
        plugin_->failure = kPluginFailNone;
        (window_.*c.progress)(plugin_, -1); // queued: nothing to tell
        plugin_->state = kPluginIdle;
        plugin_->failure = c.failure;
        plugin_->failureReason = c.reason;
        (window_.*c.progress)(plugin_, -1);
        // The prompt is put off to the event loop: a modal box opened inside the callback would
        // hold up the engine's call. So there is none straight after the call, and one appears
        // once qWaitFor runs the loop.
        EXPECT_TRUE(world_.prompts.empty()) << "told once the engine's call has returned";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !world_.prompts.empty(); }));
        ASSERT_EQ(world_.prompts.size(), 1u);
        EXPECT_EQ(world_.prompts[0].text, QString::fromUtf8(c.told));
        // The engine's words, then where the log file with the requests and steps behind them is.
        EXPECT_EQ(world_.prompts[0].details, QString::fromUtf8(c.reason) + QStringLiteral("\n\nLog file: ") +
                                                 QString::fromUtf8(cActivityLog::path().buffer));
        EXPECT_EQ(world_.prompts[0].caption, QStringLiteral("Prompt"));
        EXPECT_EQ(world_.prompts[0].type, MB_OK | MB_ICONERROR);
        // The prompt goes away once it is answered, but the row keeps the reason for later
        // reading.
        EXPECT_EQ(window_.pluginList()->rowAt(0)->toolTip(), QString::fromUtf8(c.reason));
    }
}

// A job that went through says so on the status line: installed, updated (the row had a version when
// its job was queued) or removed.
// A zip dropped on a row is a package the user has: one that is not the version's (by its SHA-256) is
// refused with its reason, one the server gives no digest for waits for the user's yes, and anything
// but a single zip is not taken at all.
TEST_F(MainWindowTest, AZipDroppedOnARowIsCheckedBeforeItIsInstalled) {
    firstReply();
    QWidget* row = window_.pluginList()->rowAt(0);
    ASSERT_TRUE(row);
    // A reference to the selected version, 1.3, so the digests set in the loop below are the ones
    // the package check sees.
    cVersion& version = *one_->getSelectedVersion();
    const std::string zip = world_.home.file("mine.zip");
    // The content is not a real archive. The drag is still accepted further down, so entering a
    // row is judged by the file's name and the content is checked only when the package is to be
    // installed.
    std::ofstream(zip, std::ios::binary) << "not the package";
    const auto drop = [&](const QString& file, QEvent::Type type) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        // Cleared before sending, so that a true result can only come from the handling of the
        // event.
        event.setAccepted(false);
        QApplication::sendEvent(row, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(drop(QStringLiteral("/tmp/notes.txt"), QEvent::DragEnter)) << "only a zip is taken";
    EXPECT_TRUE(drop(QString::fromStdString(zip), QEvent::DragEnter));
    plugin_->flags |= kPluginInstalled;
    EXPECT_FALSE(drop(QString::fromStdString(zip), QEvent::DragEnter))
        << "only on a row with nothing installed";
    // Put back at once, because the cases below need a row with nothing installed.
    plugin_->flags &= ~kPluginInstalled;

    // The digest "00" cannot equal a SHA-256, so the first file is refused with the reason under
    // Details. The second has nothing to be compared with, so the user is asked. Either way the
    // call returns false, the plug-in does not become busy, and one prompt has been shown.
    const struct {
        const char* what;
        const char* sha256;
        const char* told;
        const char* detail;
    } cases[] = {
        {"not the version's package", "00", "could not be used; nothing was changed.",
         "does not match the SHA-256"},
        {"no digest to check, and the user says no", "", "cannot be checked", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.prompts.clear();
        version.sha256 = c.sha256;
        // (A drop outside a real drag does not reach the row; the drop hands the file on to this.)
        EXPECT_FALSE(
            window_.pluginAdapter()->installPackageFile(plugin_, QString::fromStdString(zip), &window_));
        ASSERT_EQ(world_.prompts.size(), 1u);
        EXPECT_TRUE(world_.prompts[0].text.contains(QString::fromUtf8(c.told)))
            << world_.prompts[0].text.toStdString();
        EXPECT_TRUE(world_.prompts[0].details.contains(QString::fromUtf8(c.detail)));
        EXPECT_FALSE(plugin_->busy());
        // A refused file must not be left in the cache under the name of the version's own
        // package.
        EXPECT_FALSE(std::filesystem::exists(
            std::filesystem::u8path(downloadCachePath(version.filename.buffer).buffer)));
    }
}

TEST_F(MainWindowTest, AFinishedJobSaysWhatItDid) {
    firstReply();
    struct sCase {
        void (cDlgMain::*progress)(cPlugin*, int);
        const char* before;
        const char* after;
        const char* told;
    };
    // The version before and after the job picks the sentence: none and then 1.3 reads Installed,
    // 1.2 and then 1.3 reads Updated, and an uninstall reads Removed.
    const sCase cases[] = {
        {&cDlgMain::onInstallProgress, "", "1.3", "Installed 1.3 for SU 2021"},
        {&cDlgMain::onInstallProgress, "1.2", "1.3", "Updated SU 2021 to 1.3"},
        {&cDlgMain::onUninstallProgress, "1.3", "", "Removed the plug-in from SU 2021"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.told);
        // The earlier version must be in place for the queued call. By the final call the field
        // already holds the new one, so the window has to remember what it saw when the job was
        // queued; without that, an update would read as a first install.
        plugin_->version = c.before;
        plugin_->state = kPluginWaiting;
        (window_.*c.progress)(plugin_, -1); // queued
        plugin_->state = kPluginIdle;
        plugin_->version = c.after;
        plugin_->failure = kPluginFailNone;
        (window_.*c.progress)(plugin_, -1);
        EXPECT_EQ(window_.statusLine()->text(), QString::fromUtf8(c.told));
        EXPECT_TRUE(world_.prompts.empty());
    }
}

// Closing during a job would cut it off: the window asks, keeps waiting on Cancel, and on OK stops the
// job (which puts back what it changed) and then closes.
TEST_F(MainWindowTest, ClosingDuringAJobAsksWhetherToStopIt) {
    plugin_->location = world_.home.file("plugins").c_str();
    // Nobody answers there during the test: the job stays in its download.
    one_->versions.back()->url = "https://127.0.0.1:1/package-1.3.zip";
    firstReply();
    one_->install(plugin_, true);
    ASSERT_TRUE(plugin_->busy());

    // Answers are set before the close, because the prompt is raised and answered while close()
    // runs. On Cancel close() returns false and the window, the job and the prompt count are
    // checked before OK is tried.
    world_.answers = {IDCANCEL};
    EXPECT_FALSE(window_.close());
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(plugin_->busy());
    ASSERT_EQ(world_.prompts.size(), 1u);
    EXPECT_EQ(world_.prompts[0].text,
              QStringLiteral("An install or uninstall is still running. Stop it, put back "
                             "what it changed and close?"));

    world_.answers = {IDOK};
    window_.close();
    // The job has to be over by the time close() returns, and it ends as cancelled rather than as
    // an ordinary failure.
    EXPECT_FALSE(plugin_->busy());
    EXPECT_EQ(plugin_->failure, kPluginFailCancelled);
    EXPECT_FALSE(window_.isVisible());
    abandonCacheDownloads();
}

// Clearing the cache would pull a package from under its download: it waits while any job runs.
TEST_F(MainWindowTest, ClearCacheWaitsWhileAJobRuns) {
    plugin_->location = world_.home.file("plugins").c_str();
    // Nobody answers there during the test: the job stays in its download.
    one_->versions.back()->url = "https://127.0.0.1:1/package-1.3.zip";
    firstReply();
    auto* clear = control<QPushButton>("btn_clear_cache");
    EXPECT_TRUE(clear->isEnabled());
    auto* install = window_.pluginList()->rowAt(0)->findChild<QPushButton*>(QStringLiteral("btn_install"));
    QTest::mouseClick(install, Qt::LeftButton);
    ASSERT_TRUE(plugin_->busy());
    EXPECT_FALSE(clear->isEnabled());
    // While the job runs, the same button acts as Cancel. It is looked up again and not reused, so
    // the test does not rely on the row's widgets surviving the start of the job.
    QTest::mouseClick(window_.pluginList()->rowAt(0)->findChild<QPushButton*>(QStringLiteral("btn_install")),
                      Qt::LeftButton); // Cancel
    EXPECT_FALSE(plugin_->busy());
    EXPECT_TRUE(clear->isEnabled());
    abandonCacheDownloads();
}

TEST_F(MainWindowTest, TheMoreInformationLinkIsOfferedAndOpensOnlyForWebAddresses) {
    cUrlCatcher catcher;
    // While these handlers are set, web addresses opened through QDesktopServices go to the
    // catcher, so no browser starts. Both schemes are needed because the cases use both.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    firstReply();
    struct sCase {
        const char* help;
        bool opened;
    };
    // Only http and https count as web addresses, in upper or lower case; other schemes, a bare
    // path and an empty text do not.
    const sCase cases[] = {
        {"https://www.example.com/course/index.html", true},
        {"HTTP://www.example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const sCase& c : cases) {
        one_->help = c.help;
        // The link is worked out when the shown product changes, so the selection moves to the
        // other product and back. Selecting row 0 again while it is already selected would be no
        // change, and the new address would not be picked up.
        gQvSetup.current = 1;
        window_.productList()->setSelection(1);
        window_.productList()->setSelection(0);
        catcher.opened.clear();
        EXPECT_EQ(control<QPushButton>("product_lnk_moreinfo")->isVisibleTo(&window_), c.opened)
            << "offered only with a web address: " << c.help;
        // The click is sent even when the link is hidden, so the test covers the opening as well
        // as the offer.
        QTest::mouseClick(control<QPushButton>("product_lnk_moreinfo"), Qt::LeftButton);
        EXPECT_EQ(catcher.opened.size(), c.opened ? 1 : 0) << c.help;
    }
    // The handlers are process-wide and point to a local object, so they have to be removed before
    // it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInReadingOrder) {
    window_.activateWindow();
    // Keyboard focus belongs to the active window; without this wait focusWidget() could be null
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    // Gives the link an address, since it is hidden without one and would be missing from the tab
    // order.
    one_->help = "https://www.example.com/";
    // A second row whose host was not found: its folder button takes part too.
    cUiWorld::addPlugin(one_, "SU 2022", 0);
    firstReply();
    window_.pluginList()->setEnabled(true);
    control("lst_products")->setFocus(Qt::TabFocusReason);
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Ten steps after the start give eleven names. The last is lst_products again, which shows
    // that the order closes into a ring and skips nothing.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        const QWidget* row = focus->parentWidget();
        // A row's control is named by its row's plug-in too.
        const cPlugin* plugin = row ? cAdapterPluginList::pluginOf(row) : nullptr;
        visited << (plugin ? QString::fromUtf8(plugin->name.buffer) + "/" : QString()) + focus->objectName();
    }
    // The rows' buttons come right after their list, in row order, before the bottom bar.
    EXPECT_EQ(visited,
              (QStringList{"lst_products", "product_cbo_versions", "product_btn_log", "product_lnk_moreinfo",
                           "lst_plugins", "SU 2021/btn_install", "SU 2022/btn_folder", "cbo_languages",
                           "btn_clear_cache", "btn_quit", "lst_products"}));
}

// The window fits the screen's free area at any scale: never larger, centred, its caption on screen; the
// layout's minimum gives way only where the screen has no room for it. (Logical pixels: a 1366x768
// screen at 200 % with a 40-pixel task bar leaves 683x364.)
TEST(MainWindowFitTest, TheWindowFitsTheAvailableAreaAtAnyScale) {
    const QSize wanted(800, 560);
    const QSize minimum(640, 480);
    struct sCase {
        const char* screen;
        QRect available;
        QRect expected;
    };
    // On the first screen the window is centred at (1920 - 800) / 2 = 560 and (1040 - 560) / 2 =
    // 240. At 125 % the height drops from 560 to 544, still above the minimum of 480; at 200 %
    // both sides fall below the minimum and the window takes the whole area. On the second screen
    // the left edge is -1039 and not -1040, which matches QRect's whole-number centre: (-1280 - 1)
    // / 2 gives -640, less 799 / 2 = 399.
    const sCase cases[] = {
        {"1920x1080 at 100 %", QRect(0, 0, 1920, 1040), QRect(560, 240, 800, 560)},
        {"1024x600 at 100 %", QRect(0, 0, 1024, 560), QRect(112, 0, 800, 560)},
        {"1280x720 at 125 %", QRect(0, 0, 1024, 544), QRect(112, 0, 800, 544)},
        {"1366x768 at 200 %", QRect(0, 0, 683, 364), QRect(0, 0, 683, 364)},
        {"a second screen left of and above the first", QRect(-1280, -200, 1280, 984),
         QRect(-1039, 12, 800, 560)},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect fitted = cDlgMain::fittedGeometry(c.available, wanted, minimum);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_TRUE(c.available.contains(fitted)) << "the caption and the bottom bar stay on screen";
    }
    // A wanted size below the minimum is raised to it when the screen has room.
    EXPECT_EQ(cDlgMain::fittedGeometry(QRect(0, 0, 1920, 1040), QSize(300, 200), minimum).size(), minimum);
}

// At its least size, in either language and with the program's look, no row's controls overlap, a host's
// name keeps its year, and a long status line is cut with an ellipsis instead of clipped.
TEST(MainWindowLeastSizeTest, NothingOverlapsAndHostNamesStayWholeInEitherLanguage) {
    cUiWorld world;
    cLanguageLook look(*qApp);
    ASSERT_TRUE(look.error().isEmpty()) << look.error().toStdString();
    // Registered before any language is selected, so that the look follows the language and the
    // text is measured in the fonts the program uses.
    gLanguage->addHandler(&look);
    cProduct* product = world.addProduct("P_ONE", "tessel");
    cUiWorld::addVersion(product, "1.3");
    // These flags bring the update link into the row, which makes it the fullest one. The second
    // plug-in has no flags and stands for a host that was not found, whose row offers the folder
    // button.
    cUiWorld::addPlugin(product, "3ds Max 2025", kPluginHostFound | kPluginInstalled | kPluginUpdateAvailable,
                        kPluginIdle, "/h/3dsmax.exe");
    cUiWorld::addPlugin(product, "SketchUp 2023", 0);
    for (const char* language : {"en-WW", "zh-CN"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(gLanguage->selectLanguage(language));
        cDlgMain window;
        gQvSetup.event = &window;
        gLanguage->addHandler(&window);
        window.onLanguageChanged(gLanguage);
        window.resize(window.minimumSize());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        gQvSetup.current = 0;
        window.onUpdateChecked(0);
        // Lets pending layout work finish, so that the positions read below are final.
        QApplication::processEvents();
        for (int position = 0; position < 2; ++position) {
            QWidget* row = window.pluginList()->rowAt(position);
            ASSERT_TRUE(row);
            std::vector<QWidget*> shown;
            for (const char* name : {"img_icon", "txt_name", "txt_state", "txt_version", "lnk_update",
                                     "btn_install", "btn_folder"}) {
                auto* control = row->findChild<QWidget*>(QString::fromLatin1(name));
                // Hidden controls are left out, since they take no part in what the user sees and
                // may keep an old position.
                if (control && control->isVisible())
                    shown.push_back(control);
            }
            for (size_t i = 0; i < shown.size(); ++i) {
                // Positions are mapped to the row, so controls with different parents can be
                // compared. The inner loop starts at i + 1, which tests each pair once and no
                // control against itself.
                const QRect place(shown[i]->mapTo(row, QPoint(0, 0)), shown[i]->size());
                EXPECT_TRUE(row->rect().contains(place)) << shown[i]->objectName().toStdString();
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(
                        place.intersects(QRect(shown[j]->mapTo(row, QPoint(0, 0)), shown[j]->size())))
                        << shown[i]->objectName().toStdString() << " and "
                        << shown[j]->objectName().toStdString();
            }
            auto* name = row->findChild<cElidingLabel*>(QStringLiteral("txt_name"));
            ASSERT_TRUE(name);
            EXPECT_FALSE(name->isElided())
                << name->text().toStdString() << " shown as " << name->shownText().toStdString();
        }
        auto* status = qobject_cast<cElidingLabel*>(window.statusLine());
        ASSERT_TRUE(status);
        // Two hundred characters are far wider than the line at the window's least size, so it has
        // to be cut; 0x2026 is the ellipsis character.
        status->setText(QString(200, QLatin1Char('x')));
        EXPECT_TRUE(status->isElided());
        EXPECT_TRUE(status->shownText().endsWith(QChar(0x2026)));
        // The window is local to this pass, so both pointers to it are dropped before it is
        // destroyed and the next language is selected.
        gLanguage->removeHandler(&window);
        gQvSetup.event = nullptr;
    }
}

// Enter presses the focused button, as Space does.
TEST_F(MainWindowTest, EnterPressesTheFocusedButton) {
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    auto* clear = control<QPushButton>("btn_clear_cache");
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Return);
    // The prompt is the evidence that the key reached the button's click.
    ASSERT_EQ(world_.prompts.size(), 1u);
    EXPECT_EQ(world_.prompts[0].text, QStringLiteral("Cache cleared!"));
}

TEST_F(MainWindowTest, ClearCacheSaysItIsDone) {
    QTest::mouseClick(control<QPushButton>("btn_clear_cache"), Qt::LeftButton);
    ASSERT_EQ(world_.prompts.size(), 1u);
    EXPECT_EQ(world_.prompts[0].text, QStringLiteral("Cache cleared!"));
    EXPECT_EQ(world_.prompts[0].type, MB_OK | MB_ICONINFORMATION);
}

TEST_F(MainWindowTest, TheVersionChoiceAndTheLogButtonReachTheProduct) {
    firstReply();
    auto* versions = control<QComboBox>("product_cbo_versions");
    emit versions->activated(0);
    EXPECT_EQ(one_->selectedVersion, 0);
    EXPECT_EQ(window_.pluginList()->rowAt(0)->findChild<QPushButton*>(QStringLiteral("btn_install"))->text(),
              QStringLiteral("Install"));
    // The log window is created on first use, so there is none until onShowUpdateLog is called.
    EXPECT_EQ(window_.logWindow(), nullptr) << "the log window is built before it is needed";
    window_.onShowUpdateLog(one_);
    ASSERT_NE(window_.logWindow(), nullptr);
    EXPECT_TRUE(window_.logWindow()->isVisible());
    EXPECT_EQ(window_.logWindow()->product(), one_);
}

TEST_F(MainWindowTest, TheStatusLineHasRoomInTheBottomBarBesideTheButtons) {
    firstReply();
    QLabel* status = window_.statusLine();
    for (const char* language : {"en-WW", "zh-CN"}) {
        ASSERT_TRUE(gLanguage->selectLanguage(language));
        // Raised again after the switch, because the status line keeps its old text when the
        // language changes.
        window_.onDownloadProgress(one_->versions[1].get(), 0.5f);
        QApplication::processEvents();
        ASSERT_TRUE(status->isVisible());
        // Compares the room inside the label with the width of the whole text, so a text that
        // would be cut fails here even if nothing overlaps.
        EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(status->text()))
            << language << ": " << status->text().toStdString();
        const QRect shown(status->mapTo(&window_, QPoint()), status->size());
        for (const char* neighbour : {"cbo_languages", "btn_clear_cache", "btn_quit"}) {
            QWidget* other = control(neighbour);
            EXPECT_FALSE(shown.intersects(QRect(other->mapTo(&window_, QPoint()), other->size())))
                << language << ": " << neighbour;
        }
    }
}

} // namespace

#include "dlg_main_test.moc"
