// The main window against the demo vendor server on loopback: the engine started by the window, with
// Qt's loop running the foundation's tick as in the program.

#include "ui/dlg_main.h"

#include "core/language/language.h"
#include "core/task/task_system.h"

#include "ui/language_text.h"
#include "ui/toolkit/list_view.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/qt_message_port.h"
#include "ui/toolkit/style_sheet.h"

#include "setup/engine_world.h"
#include "setup/install_record.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class MainWindowDemoTest : public EngineTest {
protected:
    void TearDown() override {
        window_.reset();
        EngineTest::TearDown();
    }
    void startWindow(std::initializer_list<const char*> arguments, cTable* servers = nullptr) {
        cStringList list;
        list.append("QvSetup");
        list.append("-cacert");
        list.append(server_->caFile().c_str());
        for (const char* argument : arguments)
            list.append(argument);
        window_ = std::make_unique<cDlgMain>();
        window_->init(list, "QvSetup", servers ? servers : demoServerList());
        window_->show();
    }
    // Starts the window on the first product with a 3ds Max 2025 found through its key; its row once the
    // window shows it, or null.
    cPlugin* startOnKeyedMax2025() {
        addKeyedMax();
        port_.install();
        startWindow({"-appid", "1001", "-language", "en-WW"});
        cPlugin* found = nullptr;
        const bool shown = runUntil([&] {
            const cProduct* product = gQvSetup.getCurrentProduct();
            if (!product || !window_->pluginList()->isEnabled())
                return false;
            for (const auto& plugin : product->plugins)
                if (plugin->name == cString("3ds Max 2025") && plugin->row)
                    found = plugin.get();
            return found != nullptr;
        });
        EXPECT_TRUE(shown) << gQvSetup.lastNetworkError.buffer;
        return shown ? found : nullptr;
    }
    QString text(QWidget* row, const char* name) {
        auto* label = row ? row->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }

    cQtMessagePort port_;
    std::unique_ptr<cDlgMain> window_;
};

TEST_F(MainWindowDemoTest, ShowsTheCatalogueAndTheCurrentProductsRows) {
    port_.install();
    startWindow({"-appid", "1011", "-language", "en-WW"});
    ASSERT_TRUE(runUntil([&] {
        if (gQvSetup.products.empty() || !window_->pluginList()->isEnabled())
            return false;
        for (const auto& product : gQvSetup.products)
            if (product->plugins.empty())
                return false;
        return true;
    })) << gQvSetup.lastNetworkError.buffer;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("txt_title"))->text(),
              QStringLiteral("QELVO Plugin Installer [2026-09-24]"));
    cListView* products = window_->productList();
    for (size_t i = 0; i < gQvSetup.products.size(); ++i) {
        const QString name = qv::ui::languageText(gQvSetup.products[i]->name.buffer);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(text(products->rowAt(static_cast<int>(i)), "txt_name"), name);
    }
    // -appid 1011 is the third product: its row is selected and its details and rows are shown.
    const cProduct* current = gQvSetup.getCurrentProduct();
    ASSERT_EQ(current, gQvSetup.products[2].get());
    EXPECT_EQ(products->selection(), 2);
    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("product_txt_name"))->text(),
              qv::ui::languageText(current->name.buffer));
    // Its own versions came after its row was selected by the first reply.
    EXPECT_EQ(window_->findChild<QComboBox*>(QStringLiteral("product_cbo_versions"))->count(),
              static_cast<int>(current->versions.size()));
    cListView* plugins = window_->pluginList();
    ASSERT_TRUE(plugins->rowAt(0));
    EXPECT_EQ(text(plugins->rowAt(0), "txt_name"), qv::ui::utf8(current->plugins[0]->name));
    EXPECT_EQ(current->plugins[0]->row, plugins->rowAt(0));
    // No host of the catalogue is on this test machine.
    EXPECT_EQ(text(plugins->rowAt(0), "txt_state"), QStringLiteral("Not found: choose its folder"));
    EXPECT_TRUE(window_->statusLine()->text().isEmpty());
    // The rows and cards set some classes in code: each is selected only on the widget types it names.
    QJsonObject classes;
    QString error;
    ASSERT_TRUE(qv::ui::loadValues(QStringLiteral("classes"), classes, error)) << error.toStdString();
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        const QString name = widget->property("class").toString();
        const QJsonArray widgets = classes.value(QStringLiteral("classes"))
                                       .toObject()
                                       .value(name)
                                       .toObject()
                                       .value("widgets")
                                       .toArray();
        if (name.isEmpty() || widgets.isEmpty())
            continue;
        EXPECT_TRUE(std::any_of(
            widgets.begin(), widgets.end(),
            [&](const QJsonValue& type) { return widget->inherits(qPrintable(type.toString())); }))
            << widget->objectName().toStdString() << " of " << widget->metaObject()->className() << ": "
            << name.toStdString();
    }

    // Quit shuts the engine down before the window goes.
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("btn_quit")), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(gQvSetup.products.empty());
    EXPECT_EQ(plugins->rowAt(0), nullptr);
}

// Until the catalogue is in, the details pane says what is happening; a failure gives its reason and
// Retry, which fetches the catalogue once the server answers (here: a server list cached meanwhile).
TEST_F(MainWindowDemoTest, AnUnreachableServerIsToldWithItsReasonAndRetry) {
    cTable* closed = createTable();
    ASSERT_TRUE(closed->fromJson(R"({"servers": [{"name": "gone", "protocal": "https", "host": "localhost",
                                    "port": 1, "weight": 1, "timeout": 5000}]})"));
    port_.install();
    startWindow({"-language", "en-WW"}, closed);
    auto* card = window_->findChild<QWidget*>(QStringLiteral("card_startup"));
    auto* retry = window_->findChild<QPushButton*>(QStringLiteral("startup_btn_retry"));
    auto* details = window_->findChild<QWidget*>(QStringLiteral("card_details"));
    ASSERT_TRUE(card && retry && details);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(text(card, "startup_txt_msg"), QStringLiteral("Connecting to the server..."));
    EXPECT_FALSE(retry->isVisible());

    ASSERT_TRUE(runUntil([&] { return retry->isVisible(); }));
    EXPECT_EQ(
        text(card, "startup_txt_msg"),
        QStringLiteral("The server could not be reached. Check the internet connection (and any proxy), then "
                       "try again."));
    EXPECT_EQ(text(card, "startup_txt_detail"), qv::ui::utf8(gQvSetup.lastNetworkError));
    EXPECT_FALSE(text(card, "startup_txt_detail").isEmpty());
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(window_->statusLine()->text().isEmpty()) << "the card says it; the status line stays free";

    writeCache(
        R"({"version": 3, "servers": [{"name": "demo", "protocal": "https", "host": "localhost", "port": )" +
        std::to_string(server_->port()) + R"(, "weight": 1, "timeout": 5000}]})");
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(text(card, "startup_txt_msg"), QStringLiteral("Connecting to the server..."));
    EXPECT_FALSE(retry->isVisible());
    ASSERT_TRUE(runUntil([&] { return !card->isVisible(); })) << gQvSetup.lastNetworkError.buffer;
    EXPECT_TRUE(details->isVisible());
    ASSERT_FALSE(gQvSetup.products.empty());
    ASSERT_TRUE(runUntil([&] { return window_->pluginList()->isEnabled(); }));
    EXPECT_EQ(text(window_->productList()->rowAt(0), "txt_name"),
              qv::ui::languageText(gQvSetup.products[0]->name.buffer));
}

// The language chosen in the window is the next start's, unless the command line names one.
TEST_F(MainWindowDemoTest, TheLanguageChoiceIsKeptForTheNextStart) {
    port_.install();
    startWindow({"-language", "en-WW"});
    auto* languages = window_->findChild<QComboBox*>(QStringLiteral("cbo_languages"));
    int chinese = -1;
    for (int i = 0; i < gLanguage->getCount(); ++i)
        if (gLanguage->getItem(i)->code == cString("zh-CN"))
            chinese = i;
    ASSERT_GE(chinese, 0);
    languages->setCurrentIndex(chinese);
    emit languages->activated(chinese);
    auto quitText = [&] { return window_->findChild<QPushButton*>(QStringLiteral("btn_quit"))->text(); };
    EXPECT_EQ(quitText(), QStringLiteral("\u9000\u51FA"));

    window_.reset();
    startWindow({});
    EXPECT_STREQ(gLanguage->getCurrentCode(), "zh-CN");
    EXPECT_EQ(quitText(), QStringLiteral("\u9000\u51FA"));
    window_.reset();
    startWindow({"-language", "en-WW"});
    EXPECT_EQ(quitText(), QStringLiteral("Quit"));
}

// Update all starts an update of every installed row with a newer version, each its own job.
TEST_F(MainWindowDemoTest, UpdateAllUpdatesEveryRowWithANewerVersion) {
    cPlugin* max25 = startOnKeyedMax2025();
    ASSERT_TRUE(max25);
    cProduct* product = max25->product;
    product->selectVersion(0);
    ASSERT_STREQ(product->getSelectedVersion()->version.buffer, "1.0.0");
    product->install(max25, true);
    ASSERT_TRUE(runUntil([&] { return !max25->busy() && max25->state == kPluginIdle; }));
    ASSERT_STREQ(max25->version.buffer, "1.0.0");
    product->selectVersion(1);
    auto* updateAll = window_->findChild<QPushButton*>(QStringLiteral("btn_update_all"));
    ASSERT_TRUE(updateAll->isVisible());

    QTest::mouseClick(updateAll, Qt::LeftButton);
    EXPECT_TRUE(max25->busy());
    EXPECT_FALSE(updateAll->isVisible()) << "a row under way is not offered again";
    ASSERT_TRUE(runUntil([&] { return !max25->busy() && max25->state == kPluginIdle; }));
    EXPECT_EQ(max25->failure, kPluginFailNone) << max25->failureReason.buffer;
    EXPECT_STREQ(max25->version.buffer, "1.1.0");
    EXPECT_FALSE(updateAll->isVisible());
}

// A user's round: install 1.0.0 on a 3ds Max 2025 found through its key, update it to 1.1.0 and
// uninstall it, each by a click on the row, with the host's folder and the row's record checked after
// each as the command line's walk checks them.
TEST_F(MainWindowDemoTest, InstallUpdateAndUninstallByClicksOnTheRow) {
    namespace fs = std::filesystem;
    std::vector<QString> prompts;
    const qv::ui::tPromptHandler before = qv::ui::setPromptHandler(
        [&](QWidget*, const QString& text, const QString&, unsigned, const QString&) {
            prompts.push_back(text);
            return IDOK;
        });
    struct sRestore {
        qv::ui::tPromptHandler handler;
        ~sRestore() { qv::ui::setPromptHandler(handler); }
    } restore{before};

    cPlugin* max25 = startOnKeyedMax2025();
    ASSERT_TRUE(max25);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const std::string location = slashed(machine_.scratch("Max"));
    ASSERT_EQ(max25->location.buffer, location);
    const std::string record = installRecordPath(1001, "3dsmax", "3ds Max 2025").buffer;

    auto button = [&](const char* name) {
        return static_cast<QWidget*>(max25->row)->findChild<QPushButton*>(QString::fromLatin1(name));
    };
    auto choose = [&](const char* version) {
        auto* versions = window_->findChild<QComboBox*>(QStringLiteral("product_cbo_versions"));
        const int index = versions->findText(QString::fromLatin1(version));
        ASSERT_GE(index, 0) << version;
        versions->setCurrentIndex(index);
        emit versions->activated(index);
    };
    // The job's end, and then the checks an install queues behind it, which write the record once more:
    // read before they have run, the record could be caught while it is being replaced.
    auto settle = [&] {
        struct cMark final : cDelegate<sTaskArgs> {
            explicit cMark(bool* reached) : reached_(reached) {}
            void release() override { delete this; }
            void invoke(sTaskArgs*, void*) override {
                if (reached_)
                    *reached_ = true;
            }
            bool* reached_;
        };
        if (!runUntil([&] { return !max25->busy() && max25->state == kPluginIdle; }))
            return false;
        bool drained = false;
        getTaskSystem()->postTask(nullptr, nullptr, nullptr, -1, new cMark(nullptr), nullptr,
                                  new cMark(&drained));
        return runUntil([&] { return drained; });
    };
    // The files the row's part of a demo package places, against the package's own.
    auto expectFiles = [&](const char* package, std::vector<std::pair<const char*, const char*>> files) {
        for (const auto& [source, placed] : files)
            EXPECT_EQ(
                readFile(location + "/" + placed),
                readFile(std::string(QV_SOURCE_DIR "/demo/catalogue/packages/") + package + "/" + source))
                << placed;
    };
    auto recordedVersion = [&] {
        sInstallRecord saved;
        return loadInstallRecord(record.c_str(), saved) ? std::string(saved.version.buffer)
                                                        : std::string("<none>");
    };

    // The row holds version, placed from the demo package of that version, and its record says so.
    auto expectInstalled = [&](const std::string& version) {
        EXPECT_EQ(max25->failure, kPluginFailNone) << max25->failureReason.buffer;
        EXPECT_EQ(std::string(max25->version.buffer), version);
        expectFiles(("max-tools-" + version).c_str(),
                    {{"scripts/qvtools.ms", "scripts/qvtools.ms"},
                     {"scripts/qvtools_2025.ms", "scripts/qvtools_settings.ms"}});
        EXPECT_EQ(recordedVersion(), version);
    };

    choose("1.0.0");
    ASSERT_EQ(button("btn_install")->text(), QStringLiteral("Install"));
    QTest::mouseClick(button("btn_install"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    expectInstalled("1.0.0");

    choose("1.1.0");
    auto* updateAll = window_->findChild<QPushButton*>(QStringLiteral("btn_update_all"));
    EXPECT_TRUE(updateAll->isVisible());
    EXPECT_EQ(updateAll->text(), QStringLiteral("Update all (1)"));
    ASSERT_TRUE(button("lnk_update")->isVisible());
    QTest::mouseClick(button("lnk_update"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    expectInstalled("1.1.0");
    EXPECT_FALSE(button("lnk_update")->isVisible());
    EXPECT_FALSE(updateAll->isVisible()) << "nothing left to update";

    ASSERT_EQ(button("btn_install")->text(), QStringLiteral("Uninstall"));
    QTest::mouseClick(button("btn_install"), Qt::LeftButton);
    ASSERT_EQ(prompts.size(), 1u) << "the uninstall is confirmed first";
    ASSERT_TRUE(settle());
    EXPECT_EQ(max25->failure, kPluginFailNone) << max25->failureReason.buffer;
    EXPECT_EQ(max25->flags & kPluginInstalled, 0);
    for (const char* placed : {"scripts/qvtools.ms", "scripts/qvtools_settings.ms"})
        EXPECT_FALSE(fs::exists(fs::u8path(location + "/" + placed))) << placed;
    EXPECT_TRUE(fs::exists(fs::u8path(location + "/3dsmax.exe"))) << "the host's own program stays";
    EXPECT_FALSE(fs::exists(fs::u8path(location + "/.qvsetup"))) << "no work folder is left";
    EXPECT_EQ(recordedVersion(), "<none>");
    EXPECT_EQ(button("btn_install")->text(), QStringLiteral("Install"));
    EXPECT_EQ(prompts.size(), 1u) << "nothing failed";
}

} // namespace
