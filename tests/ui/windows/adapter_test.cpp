/*
 * Drives the plug-in and product list adapters through real cListView rows and checks what the
 * rows show and what their buttons do. cUiWorld supplies products, plug-ins and versions, answers
 * message boxes from its answers list and records them in prompts; cScriptedDialogs does the same
 * for folder choices. A test changes the model, calls notifyDataSetChanged so the rows are bound
 * again, then clicks a control and reads the model, the row and the recorded prompts. The
 * adapter's running check and folder opener are replaced by lambdas, so results do not depend on
 * the programs running on the machine.
 */
#include "setup/download_cache.h"
#include "ui/adapter_plugin_list.h"
#include "ui/adapter_product_list.h"
#include "ui/skin_images.h"
#include "ui/toolkit/list_view.h"
#include "ui/toolkit/message_box.h"

#include "ui/support/scripted_dialogs.h"
#include "ui/support/ui_world.h"

#include "support/test_machine.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Members are destroyed in reverse order: the list goes first, then the adapter it shows, and the
// world last.
class PluginListTest : public ::testing::Test {
protected:
    void SetUp() override {
        product_ = world_.addProduct("P_ONE", "tessel");
        list_.setAdapter(&adapter_);
        list_.resize(640, 400);
    }
    // Makes product current and shows its rows.
    void showRows(int current = 0) {
        // The current product is set before the notification, because the rows are rebuilt from
        // it. Later calls find the list visible already and only rebuild.
        gQvSetup.current = current;
        adapter_.notifyDataSetChanged();
        if (!list_.isVisible()) {
            list_.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
        }
    }
    // Looks the row up afresh on each call, since rows are recycled and bound again. Returns null
    // when no row is shown at the position or the row has no such child of that type.
    template <class tWidget>
    tWidget* control(int position, const char* name) {
        QWidget* row = list_.rowAt(position);
        return row ? row->findChild<tWidget*>(QString::fromLatin1(name)) : nullptr;
    }

    cUiWorld world_;
    cProduct* product_ = nullptr;
    cAdapterPluginList adapter_;
    cListView list_;
};

TEST_F(PluginListTest, RowsShowStateFlagsAndEnablingByTheBindingTable) {
    // One line of the binding table: the plug-in's flags, state and entry go in, and the remaining
    // fields are what its row must show.
    struct sCase {
        int flags;
        int state;
        const char* entry;
        const char* stateText;
        const char* stateClass;
        const char* color;
        bool bold;
        const char* button;
        bool installEnabled;
        bool folderEnabled;
        bool updateShown;
        const char* nameClass;
    };
    // The table combines these flags with a state. An idle row with its host found can be
    // installed; the same flags while waiting disable the button. An installed row reads
    // Uninstall, and that button is disabled too while a job state is set.
    const int found = kPluginHostFound;
    const int installed = kPluginHostFound | kPluginInstalled;
    const sCase cases[] = {
        {found, kPluginIdle, "/h/SketchUp.exe", "Not Installed", "stateNone", "textSub", false, "Install",
         true, false, false, "txtMain"},
        {found, kPluginWaiting, "/h/SketchUp.exe", "Waiting...", "stateWaiting", "warnText", false, "Install",
         false, false, false, "txtMain"},
        {installed, kPluginInstalling, "/h/SketchUp.exe", "Installing...", "stateBusy", "dangerText", false,
         "Uninstall", false, false, false, "txtMain"},
        {installed, kPluginUninstalling, "/h/SketchUp.exe", "Uninstalling...", "stateBusy", "dangerText",
         false, "Uninstall", false, false, false, "txtMain"},
        {installed | kPluginUpdateAvailable, kPluginIdle, "/h/SketchUp.exe", "Installed", "stateInstalled",
         "okText", true, "Uninstall", true, false, true, "txtMain"},
        {0, kPluginIdle, "", "Not found: choose its folder", "stateNone", "textSub", false, "Install", false,
         true, false, "txtSub"},
        // Found through a record without an entry: the folder may still be chosen.
        {installed, kPluginIdle, "", "Installed", "stateInstalled", "okText", true, "Uninstall", true, true,
         false, "txtMain"},
    };
    for (const sCase& c : cases)
        cUiWorld::addPlugin(product_, "SU 2021", c.flags, c.state, c.entry);
    cUiWorld::style(&list_);
    // Seven cases at 40 pixels each plus 8 make a height of 288, so that each case has a row on
    // view for control to find.
    list_.resize(640, 40 * static_cast<int>(std::size(cases)) + 8);
    showRows();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const sCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        const int at = static_cast<int>(i);
        auto* state = control<QLabel>(at, "txt_state");
        ASSERT_TRUE(state);
        EXPECT_EQ(state->text().toStdString(), c.stateText);
        EXPECT_EQ(state->property("class").toString().toStdString(), c.stateClass);
        EXPECT_EQ(state->palette().color(state->foregroundRole()), qv::ui::paletteColor(c.color));
        EXPECT_EQ(state->font().bold(), c.bold);
        auto* install = control<QPushButton>(at, "btn_install");
        EXPECT_EQ(install->text().toStdString(), c.button);
        EXPECT_EQ(install->isEnabled(), c.installEnabled);
        EXPECT_EQ(control<QPushButton>(at, "btn_folder")->isEnabled(), c.folderEnabled);
        EXPECT_EQ(control<QPushButton>(at, "btn_folder")->toolTip(),
                  QStringLiteral("Select Installation Directory"));
        // isVisibleTo the row tells whether the link itself is hidden, whatever the visibility of
        // the list around it.
        EXPECT_EQ(control<QPushButton>(at, "lnk_update")->isVisibleTo(list_.rowAt(at)), c.updateShown);
        EXPECT_EQ(control<QLabel>(at, "txt_name")->property("class").toString().toStdString(), c.nameClass);
        // The version appears only on installed rows; the others must leave the label empty.
        EXPECT_EQ(control<QLabel>(at, "txt_version")->text().toStdString(),
                  (c.flags & kPluginInstalled) ? "1.2" : "");
        // The host's icon, faded when the host was not found.
        auto* icon = control<QLabel>(at, "img_icon");
        // The expected picture is made at the label's own pixel ratio, since a picture made for
        // another scale would differ in size. The third argument asks for the faded form, here
        // when the host-found flag is missing.
        const QPixmap expected = qv::ui::skinPixmap(QStringLiteral("qvskin.su2021"), 24,
                                                    !(c.flags & kPluginHostFound), icon->devicePixelRatioF());
        EXPECT_EQ(icon->pixmap().toImage(), expected.toImage());
    }
}

TEST_F(PluginListTest, RowColoursAlternateFromPositionZero) {
    for (int i = 0; i < 3; ++i)
        cUiWorld::addPlugin(product_, "SU", kPluginHostFound);
    showRows();
    // Even positions take the alternate colour, so the first row starts with rowBgAlt. The last
    // check makes sure the two colours differ; otherwise the alternation would prove nothing.
    EXPECT_EQ(list_.rowColor(0), qv::ui::paletteColor(QStringLiteral("rowBgAlt")));
    EXPECT_EQ(list_.rowColor(1), qv::ui::paletteColor(QStringLiteral("rowBg")));
    EXPECT_EQ(list_.rowColor(2), qv::ui::paletteColor(QStringLiteral("rowBgAlt")));
    EXPECT_NE(qv::ui::paletteColor(QStringLiteral("rowBgAlt")),
              qv::ui::paletteColor(QStringLiteral("rowBg")));
}

TEST_F(PluginListTest, ARecycledRowAnswersClicksForItsNewPluginOnly) {
    // Neither plug-in has its host found, which keeps the folder button enabled for the click
    // later on.
    cPlugin* first = cUiWorld::addPlugin(product_, "First", 0);
    cProduct* other = world_.addProduct("P_TWO", "vanta");
    cPlugin* second = cUiWorld::addPlugin(other, "Second", 0);
    showRows(0);
    QWidget* row = list_.rowAt(0);
    ASSERT_TRUE(row);
    // Row and plug-in point at each other while bound: the plug-in holds its row, and pluginOf
    // finds the plug-in from the row.
    EXPECT_EQ(first->row, row);
    EXPECT_EQ(cAdapterPluginList::pluginOf(row), first);

    showRows(1);
    ASSERT_EQ(list_.rowAt(0), row) << "the row is recycled";
    // Rebinding must clear the old plug-in's row pointer, or first would still refer to a row that
    // now shows second.
    EXPECT_EQ(first->row, nullptr);
    EXPECT_EQ(second->row, row);

    // A folder holding the host program: whichever plug-in the click reaches takes it as its entry.
    const std::string folder = world_.home.file("host");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/SketchUp.exe") << "host";
    cScriptedDialogs dialogs;
    dialogs.answers = {folder};
    QTest::mouseClick(control<QPushButton>(0, "btn_folder"), Qt::LeftButton);
    // A click handler left over from the first binding would open a second dialog, so one recorded
    // title shows that only one handler ran.
    ASSERT_EQ(dialogs.titles.size(), 1u) << "exactly one handler answered";
    EXPECT_EQ(dialogs.titles.front(), "Select Installation Directory");
    EXPECT_EQ(std::string(second->entry.buffer), slashed(folder) + "/SketchUp.exe");
    EXPECT_EQ(first->entry.length, 0);
}

// A folder that does not hold the host changes nothing and says so; a cancelled choice says nothing.
TEST_F(PluginListTest, AFolderWithoutTheHostProgramChangesNothingAndIsTold) {
    cPlugin* plugin = cUiWorld::addPlugin(product_, "First", 0);
    showRows();
    cScriptedDialogs dialogs;
    const std::string folder = world_.home.path().string();
    // Two answers for two clicks: the first names a real folder without the host program, the
    // second stands for a cancelled dialog. Both clicks open a dialog, but only the first adds a
    // prompt.
    dialogs.answers = {folder, ""};
    QTest::mouseClick(control<QPushButton>(0, "btn_folder"), Qt::LeftButton);
    ASSERT_EQ(world_.prompts.size(), 1u);
    EXPECT_EQ(world_.prompts[0].text,
              QString::fromStdString("The folder " + folder +
                                     " holds no SketchUp.exe. Choose the folder where "
                                     "First is installed."));
    EXPECT_EQ(world_.prompts[0].type, MB_OK | MB_ICONWARNING);
    QTest::mouseClick(control<QPushButton>(0, "btn_folder"), Qt::LeftButton); // cancelled
    EXPECT_EQ(dialogs.titles.size(), 2u);
    EXPECT_EQ(world_.prompts.size(), 1u);
    EXPECT_EQ(plugin->entry.length, 0);
    EXPECT_TRUE(control<QPushButton>(0, "btn_folder")->isEnabled());
}

// An installed row's folder button shows its plug-in folder instead of asking for the host's.
TEST_F(PluginListTest, AnInstalledRowsFolderButtonOpensItsPluginFolder) {
    cPlugin* plugin = cUiWorld::addPlugin(product_, "Old", kPluginHostFound | kPluginInstalled, kPluginIdle,
                                          "/h/SketchUp.exe");
    // The location is set before the rows are shown, so the binding already sees it when it
    // chooses the button's tool tip and enabling.
    plugin->location = "/h/Plugins";
    QStringList opened;
    // Records the folder instead of opening it on the desktop.
    adapter_.setFolderOpener([&](const QString& folder) { opened << folder; });
    showRows();
    auto* button = control<QPushButton>(0, "btn_folder");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Open the plug-in folder"));
    cScriptedDialogs dialogs;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/h/Plugins")});
    EXPECT_TRUE(dialogs.titles.empty()) << "no folder is asked for";
}

// Walks the install button through four clicks: an install given up because the host is running,
// an install that starts, an uninstall refused at the question, and an uninstall given up at the
// running check. Prompts are cleared or counted between the clicks so that each is judged alone.
TEST_F(PluginListTest, InstallWaitsForTheHostToCloseAndUninstallAsksFirst) {
    cUiWorld::addVersion(product_, "1.3");
    cPlugin* fresh = cUiWorld::addPlugin(product_, "Fresh", kPluginHostFound, kPluginIdle, "/h/SketchUp.exe");
    cPlugin* installed = cUiWorld::addPlugin(product_, "Old", kPluginHostFound | kPluginInstalled,
                                             kPluginIdle, "/h/SketchUp.exe");
    showRows();
    int runningChecks = 0;
    int stillRunning = 2;
    // Reports the host as running for as many calls as stillRunning says, then as closed. The id
    // and program name it fills in reappear in the prompt as "process 4242" and the program's file
    // name.
    adapter_.setRunningCheck([&](const char* path, uint32_t& id, cString& program) {
        ++runningChecks;
        EXPECT_STREQ(path, "/h/SketchUp.exe");
        id = 4242;
        program = "SketchUp.exe";
        return stillRunning-- > 0;
    });

    // Running: Retry once, then Cancel abandons the install.
    world_.answers = {IDRETRY, IDCANCEL};
    QTest::mouseClick(control<QPushButton>(0, "btn_install"), Qt::LeftButton);
    ASSERT_EQ(world_.prompts.size(), 2u);
    EXPECT_EQ(
        world_.prompts[0].text,
        QStringLiteral("Detected that [Fresh] is running (SketchUp.exe, process 4242), please close it first "
                       "and try again!"));
    EXPECT_EQ(world_.prompts[0].caption, QStringLiteral("Prompt"));
    EXPECT_EQ(world_.prompts[0].type, MB_RETRYCANCEL | MB_ICONWARNING);
    EXPECT_EQ(fresh->failure, kPluginFailNone) << "nothing was started";

    // Closed now: the install starts (this row has no plug-in folder, so the engine refuses at once).
    stillRunning = 0;
    world_.prompts.clear();
    QTest::mouseClick(control<QPushButton>(0, "btn_install"), Qt::LeftButton);
    EXPECT_TRUE(world_.prompts.empty());
    EXPECT_EQ(fresh->failure, kPluginFailNoHost);

    // Installed: the button asks before uninstalling; Cancel keeps it, without a running check.
    const int checksBefore = runningChecks;
    world_.answers = {IDCANCEL};
    QTest::mouseClick(control<QPushButton>(1, "btn_install"), Qt::LeftButton);
    ASSERT_EQ(world_.prompts.size(), 1u);
    // The question names 1.2, the version installed on the row, although 1.3 was added to the
    // product above.
    EXPECT_EQ(world_.prompts[0].text, QStringLiteral("Are you sure to uninstall Product One-v1.2 [Old]?"));
    EXPECT_EQ(world_.prompts[0].type, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(installed->state, kPluginIdle);
    EXPECT_TRUE(installed->flags & kPluginInstalled);
    EXPECT_EQ(runningChecks, checksBefore) << "a cancelled question checks nothing";

    // The question comes before the running check, so the check's Retry never sits where a later OK
    // would: OK, then the host is found running and Cancel there leaves the row installed.
    stillRunning = 1;
    // The first answer accepts the uninstall question and the second cancels the running prompt,
    // so the order of the recorded types proves which came first.
    world_.prompts.clear();
    world_.answers = {IDOK, IDCANCEL};
    QTest::mouseClick(control<QPushButton>(1, "btn_install"), Qt::LeftButton);
    ASSERT_EQ(world_.prompts.size(), 2u);
    EXPECT_EQ(world_.prompts[0].type, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(world_.prompts[1].type, MB_RETRYCANCEL | MB_ICONWARNING);
    EXPECT_GT(runningChecks, checksBefore);
    EXPECT_FALSE(installed->busy());
    EXPECT_TRUE(installed->flags & kPluginInstalled);
}

// While a row's job can still stop (here: its package is downloading), its button is Cancel; pressing it
// ends the job at once and the row offers Install again.
TEST_F(PluginListTest, ARowWhoseJobCanStopOffersCancel) {
    cPlugin* fresh = cUiWorld::addPlugin(product_, "Fresh", kPluginHostFound, kPluginIdle, "/h/SketchUp.exe");
    // Gives the row a plug-in folder, without which the engine would refuse the install at once
    // and there would be no job to cancel.
    fresh->location = world_.home.file("plugins").c_str();
    // Nobody answers there during the test; the download stays under way.
    cUiWorld::addVersion(product_, "1.0")->url = "https://127.0.0.1:1/package-1.0.zip";
    // The host counts as closed, so the click goes straight on to the download without a prompt.
    adapter_.setRunningCheck([](const char*, uint32_t&, cString&) { return false; });
    showRows();
    QTest::mouseClick(control<QPushButton>(0, "btn_install"), Qt::LeftButton);
    ASSERT_TRUE(fresh->busy());
    // The row says what its job does, not "Not Installed".
    auto* state = control<QLabel>(0, "txt_state");
    EXPECT_EQ(state->text(), QStringLiteral("Downloading 0%"));
    EXPECT_EQ(state->property("class").toString(), QStringLiteral("stateBusy"));
    auto* button = control<QPushButton>(0, "btn_install");
    EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked right after the click with no waiting in between: cancelling must take effect within
    // the click itself.
    EXPECT_FALSE(fresh->busy());
    EXPECT_EQ(fresh->failure, kPluginFailCancelled);
    EXPECT_EQ(control<QPushButton>(0, "btn_install")->text(), QStringLiteral("Install"));
    EXPECT_TRUE(world_.prompts.empty()) << "a job the user stopped raises no box";
    // Cancelling was only checked to end the row's job, so the cache's downloads are given up
    // separately before the test ends.
    abandonCacheDownloads();
}

TEST_F(PluginListTest, TheUpdateLinkActsOnlyWithAnUpdateAvailable) {
    cPlugin* plugin = cUiWorld::addPlugin(product_, "Old", kPluginHostFound | kPluginInstalled, kPluginIdle,
                                          "/h/SketchUp.exe");
    int checks = 0;
    // Returns true without touching the id or program, which is how a check reports a running host
    // it cannot identify.
    adapter_.setRunningCheck([&](const char*, uint32_t&, cString&) {
        ++checks;
        return true; // running, but which process could not be told
    });
    showRows();
    // The link is hidden while no update is offered, so its handler is called directly, with the
    // link as the sender, to show that it tests the flag itself.
    adapter_.onUpdateClicked(control<QPushButton>(0, "lnk_update"));
    EXPECT_EQ(checks, 0) << "no update offered, the link does nothing";

    // The flag alone does not change the row on screen; the notification binds it again and brings
    // up the link for the real click.
    plugin->flags |= kPluginUpdateAvailable;
    adapter_.notifyDataSetChanged();
    world_.answers = {IDCANCEL};
    QTest::mouseClick(control<QPushButton>(0, "lnk_update"), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    ASSERT_EQ(world_.prompts.size(), 1u);
    EXPECT_TRUE(world_.prompts[0].text.contains(QStringLiteral("] is running, please close it")))
        << "a process that could not be told is not named: " << world_.prompts[0].text.toStdString();
}

TEST(ProductListTest, RowsShowTheProductsIconAndNameInTheLanguage) {
    cUiWorld world;
    world.addProduct("P_ONE", "tessel");
    world.addProduct("P_TWO", "blender");
    cAdapterProductList adapter;
    cListView list;
    list.setAdapter(&adapter);
    list.resize(220, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Guards the lambda below, which uses the row without testing it for null.
    ASSERT_TRUE(list.rowAt(1));
    auto name = [&](int at) { return list.rowAt(at)->findChild<QLabel*>(QStringLiteral("txt_name")); };
    EXPECT_EQ(name(0)->text(), QStringLiteral("Product One"));
    EXPECT_EQ(name(1)->text(), QStringLiteral("Product Two"));
    EXPECT_EQ(name(0)->property("class").toString(), QStringLiteral("txtMain"));
    auto* icon = list.rowAt(1)->findChild<QLabel*>(QStringLiteral("img_icon"));
    EXPECT_EQ(icon->pixmap().toImage(),
              qv::ui::skinPixmap(QStringLiteral("qvskin.blender_48"), 48, false, icon->devicePixelRatioF())
                  .toImage());
    // Two empty pictures would also compare equal, so this makes sure that an icon was really
    // loaded.
    EXPECT_FALSE(icon->pixmap().isNull());
}

// A product with a newer version for an installed row carries a badge in the list.
TEST(ProductListTest, AProductWithAnUpdateForAnInstalledRowShowsABadge) {
    cUiWorld world;
    cProduct* current = world.addProduct("P_ONE", "tessel");
    // Installed but without a newer version: this product must stay without a badge, showing that
    // an installed row alone is not enough.
    cUiWorld::addPlugin(current, "SU 2021", kPluginHostFound | kPluginInstalled);
    cProduct* behind = world.addProduct("P_TWO", "blender");
    cPlugin* old = cUiWorld::addPlugin(behind, "SU 2022", kPluginHostFound | kPluginInstalled);
    cAdapterProductList adapter;
    cListView list;
    list.setAdapter(&adapter);
    list.resize(220, 300);
    // Set on the second product's plug-in only, before the list is first shown, so the two rows
    // differ in just this flag.
    old->flags |= kPluginUpdateAvailable;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto badge = [&](int at) { return list.rowAt(at)->findChild<QLabel*>(QStringLiteral("txt_badge")); };
    EXPECT_FALSE(badge(0)->isVisible());
    EXPECT_TRUE(badge(1)->isVisible());
    EXPECT_EQ(badge(1)->toolTip(), QStringLiteral("A newer version is out for an installed plug-in"));

    // Only the update flag is cleared; the plug-in stays installed, and binding the rows again
    // must hide the badge.
    old->flags &= ~kPluginUpdateAvailable; // updated
    adapter.notifyDataSetChanged();
    EXPECT_FALSE(badge(1)->isVisible());
}

} // namespace
