/*
 * Feeds a fixed server reply to a product and checks the versions and rows it builds, then works
 * on single rows. Install records on the test machine's disk decide which rows come out as
 * installed, so a test that wants one saves it before parsing. Changes reach a recording sink,
 * whose list shows how often the product reported itself.
 */
#include "setup/product.h"

#include "core/base/owner.h"
#include "core/value/table.h"
#include "setup/install_record.h"
#include "setup/qvsetup.h"
#include "support/recording_sink.h"

#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The two entries with climbing names stand before the last good one, so dropping them shifts the
// indexes: the fourth row ends up as plugins[2].
const char* const kReply = R"({
    "versions": [
        {"version": "1.0", "filename": "t-1.0.zip", "url": "https://h/1.0"},
        {"version": "1.1", "filename": "t-1.1.zip", "url": "https://h/1.1"},
        {"version": "evil", "filename": "../t.zip", "url": "https://h/x"},
        {"version": "1.2", "filename": "t-1.2.zip", "url": "https://h/1.2"}
    ],
    "plugins": [
        {"name": "SketchUp 2023", "icon": "su", "exec": "SketchUp.exe"},
        {"name": "SketchUp 2024", "icon": "su", "exec": "SketchUp.exe"},
        {"name": "../../SketchUp", "icon": "su", "exec": "SketchUp.exe"},
        {"name": "SketchUp 2025", "icon": "su", "exec": "SketchUp.exe"}
    ]})";

class ProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.fault(), "");
        product.appid = 1010;
        product.platform = "sketchup";
        product.root = "tessel";
    }

    void install(const char* row, const char* version) {
        sInstallRecord record;
        record.version = version;
        record.entry = "/opt/SketchUp/SketchUp.exe";
        record.files = {cString("tessel/"), cString("tessel/main.rb")};
        // The record's path is built from the same appid and platform that SetUp gives the
        // product; with other values the row would not find it.
        ASSERT_TRUE(saveInstallRecord(installRecordPath(1010, "sketchup", row).buffer, record));
    }

    void parse() {
        cOwner<cTable> reply(createTable());
        ASSERT_TRUE(reply->fromJson(kReply));
        product.parseUpdateInfo(*reply);
    }

    cTestMachine machine;
    cRecordingSink sink;
    // Declared last, so the product is destroyed before the sink and the machine it may still use.
    cProduct product{sProductServices{nullptr, [this] { return static_cast<cQvSetupEvent*>(&sink); }, nullptr, "", 0}};
};

TEST_F(ProductTest, UpdateInfoBuildsVersionsAndRowsAndSelectsTheLastVersion) {
    install("SketchUp 2023", "1.2");
    install("SketchUp 2024", "1.1");
    parse();
    ASSERT_EQ(product.versions.size(), 3u);
    ASSERT_EQ(product.plugins.size(), 3u);
    EXPECT_EQ(product.dropped, 2) << "the version and the row that would leave their folders";
    EXPECT_STREQ(product.getSelectedVersion()->version.buffer, "1.2");
    EXPECT_EQ(sink.changed, (std::vector<cProduct*>{&product}));

    const cPlugin& current = *product.plugins[0];
    const cPlugin& older = *product.plugins[1];
    const cPlugin& absent = *product.plugins[2];
    EXPECT_EQ(current.flags, kPluginHostFound | kPluginInstalled) << "installed, up to date";
    // The record says 1.1 and the selected version is 1.2, so an update is offered; the first
    // row's 1.2 matches and gets no such flag.
    EXPECT_EQ(older.flags, kPluginHostFound | kPluginInstalled | kPluginUpdateAvailable);
    EXPECT_STREQ(older.entry.buffer, "/opt/SketchUp/SketchUp.exe");
    EXPECT_EQ(older.files.size(), 2u);
    EXPECT_EQ(absent.flags, 0) << "no record and no host";
    EXPECT_TRUE(absent.files.empty());
    EXPECT_STREQ(absent.version.buffer, "");

    // Index 0 is 1.0, which is older than both installed versions, yet both rows are flagged
    // because versions are compared for equality and not for order.
    product.selectVersion(0);
    EXPECT_EQ(current.flags & kPluginUpdateAvailable, kPluginUpdateAvailable)
        << "any difference offers an update";
    EXPECT_EQ(older.flags & kPluginUpdateAvailable, kPluginUpdateAvailable);
    // One report came from parsing and one from this selection.
    EXPECT_EQ(sink.changed.size(), 2u);
    product.selectVersion(0);
    EXPECT_EQ(sink.changed.size(), 2u) << "selecting the selected version says nothing";
}

TEST_F(ProductTest, AChosenFolderFindsTheHostThatDiscoveryMissed) {
    parse();
    cPlugin& row = *product.plugins[2];
    ASSERT_EQ(row.flags & kPluginHostFound, 0);
    EXPECT_FALSE(row.chooseFolder(machine.scratch("empty").c_str()));
    EXPECT_STREQ(row.entry.buffer, "");
    const std::string exe = cTestMachine::touch(machine.scratch("Su25/SketchUp.exe"));
    EXPECT_TRUE(row.chooseFolder(machine.scratch("Su25").c_str()));
    EXPECT_EQ(row.entry.buffer, slashed(exe));
    // The location does not follow the chosen folder: the executable was found in Su25, but the
    // plugins folder lies under the roaming folder.
    EXPECT_EQ(row.location.buffer, slashed(machine.roaming("SketchUp/SketchUp 2025/SketchUp/Plugins")));
}

TEST_F(ProductTest, ARecordWrittenBackIsReadAgain) {
    parse();
    cPlugin& row = *product.plugins[2];
    row.version = "1.2";
    row.entry = "/opt/SketchUp/SketchUp 2025/SketchUp";
    row.location = "/home/u/.config/SketchUp/SketchUp 2025/SketchUp/Plugins";
    row.files = {cString("tessel/"), cString("tessel/main.rb")};
    ASSERT_TRUE(row.saveInstallRecord());
    // Version, files and flags are emptied so that the values checked below can only come from the
    // saved record.
    row.version = "";
    row.files.clear();
    row.flags = 0;
    ASSERT_TRUE(row.loadInstallRecord());
    EXPECT_STREQ(row.version.buffer, "1.2");
    EXPECT_EQ(row.files.size(), 2u);
    // Loading sets both flags again from zero, host found included, without a new search by the
    // test.
    EXPECT_EQ(row.flags, kPluginHostFound | kPluginInstalled);
}

} // namespace
