#include "setup/engine_world.h"

#include "setup/download_cache.h"
#include "setup/qvsetup_event.h"

#include <algorithm>

namespace {

// The engine with the demo catalogue loaded; the first product's versions each name a log on the demo
// server.
class UpdateLogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure())
            return;
        start({}, "QvSetup", demoServerList());
        ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    }
};

// The files of the download cache, by name.
std::vector<std::string> cacheFiles() {
    std::vector<std::string> names;
    const std::filesystem::path folder = std::filesystem::u8path(downloadCachePath("").buffer);
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool sameText(const cUnicodeString& text, const char* utf8) {
    return text == cUtil::utf8ToUnicode(utf8);
}

TEST_F(UpdateLogTest, IsFetchedIntoTheCacheOnceAndShown) {
    cProduct* max = gQvSetup.products[0].get();
    cVersion* latest = max->getSelectedVersion();
    ASSERT_STREQ(latest->logname2.buffer, "max-tools-1.1.0.txt");
    requests();

    max->loadUpdateLog();
    max->loadUpdateLog(); // asked again while it downloads: nothing more happens
    EXPECT_TRUE(sink_.logsShown.empty());
    ASSERT_TRUE(runUntil([&] { return !sink_.logsShown.empty(); })) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(sink_.logsShown, std::vector<cProduct*>{max});
    EXPECT_EQ(requests(), std::vector<std::string>{"/logs/max-tools-1.1.0.txt"});
    EXPECT_EQ(cacheFiles(), std::vector<std::string>{"max-tools-1.1.0.txt"});
    EXPECT_TRUE(sameText(latest->getLog("en-WW"), "Faster snapping.\n\nSeveral fixes."));
    EXPECT_TRUE(
        sameText(latest->getLog("zh-CN"),
                 "max-tools-1.1.0 \xE7\x9A\x84\xE6\x9B\xB4\xE6\x96\xB0\xE3\x80\x82\n\n"
                 "\xE4\xBF\xAE\xE5\xA4\x8D\xE4\xBA\x86\xE8\x8B\xA5\xE5\xB9\xB2\xE9\x97\xAE\xE9\xA2\x98\xE3"
                 "\x80\x82"));

    // Shown again at once, from memory: the cached file is not read again and nothing is fetched.
    std::ofstream(std::filesystem::u8path(downloadCachePath(latest->logname2.buffer).buffer))
        << "<en-WW>\nchanged\n";
    max->loadUpdateLog();
    EXPECT_EQ(sink_.logsShown.size(), 2U);
    EXPECT_FALSE(isCacheDownloadRunning(latest->logname2.buffer));
    EXPECT_TRUE(sameText(latest->getLog("en-WW"), "Faster snapping.\n\nSeveral fixes."));

    // Another version's log already in the cache is read from there, once, without a download.
    max->selectVersion(0);
    std::ofstream(
        std::filesystem::u8path(downloadCachePath(max->getSelectedVersion()->logname2.buffer).buffer))
        << "<en-WW>\nfrom cache\n";
    max->loadUpdateLog();
    EXPECT_EQ(sink_.logsShown.size(), 3U);
    EXPECT_FALSE(isCacheDownloadRunning(max->getSelectedVersion()->logname2.buffer));
    EXPECT_TRUE(sameText(max->getSelectedVersion()->getLog("en-WW"), "from cache"));

    // The log lands in the version it was asked for, whatever is selected when it arrives.
    const int shown = static_cast<int>(sink_.logsShown.size());
    ASSERT_TRUE(clearDownloadCache());
    max->selectVersion(1);
    latest->logs.clear();
    max->loadUpdateLog();
    max->selectVersion(0);
    ASSERT_TRUE(runUntil([&] { return static_cast<int>(sink_.logsShown.size()) > shown; }));
    EXPECT_TRUE(sameText(latest->getLog("en-WW"), "Faster snapping.\n\nSeveral fixes."));
    EXPECT_TRUE(sameText(max->getSelectedVersion()->getLog("en-WW"), "from cache"));
}

TEST_F(UpdateLogTest, AFailedOrRefusedDownloadShowsNothingAndKeepsItsReason) {
    cProduct* max = gQvSetup.products[0].get();
    cVersion* latest = max->getSelectedVersion();
    requests();

    latest->logurl2 = server_->url("/logs/none.txt").c_str();
    max->loadUpdateLog();
    ASSERT_TRUE(runUntil([] { return gQvSetup.lastNetworkError.length > 0; }));
    EXPECT_NE(gQvSetup.lastNetworkError.find("404"), -1) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(requests(), std::vector<std::string>{"/logs/none.txt"});
    EXPECT_TRUE(sink_.logsShown.empty());
    EXPECT_TRUE(cacheFiles().empty());
    EXPECT_EQ(latest->logs.count, 0);

    // A log address that is not https is refused before anything is sent.
    gQvSetup.lastNetworkError = "";
    latest->logurl2 =
        ("http://127.0.0.1:" + std::to_string(server_->port()) + "/logs/max-tools-1.1.0.txt").c_str();
    max->loadUpdateLog();
    EXPECT_NE(gQvSetup.lastNetworkError.find("https"), -1) << gQvSetup.lastNetworkError.buffer;
    EXPECT_FALSE(isCacheDownloadRunning(latest->logname2.buffer));

    // A version without a log has nothing to show and nothing to fail.
    gQvSetup.lastNetworkError = "";
    latest->logname2 = "";
    max->loadUpdateLog();
    EXPECT_EQ(gQvSetup.lastNetworkError.length, 0);

    // The next request of a log that exists works: nothing of the failures stands in its way.
    max->selectVersion(0);
    max->loadUpdateLog();
    ASSERT_TRUE(runUntil([&] { return !sink_.logsShown.empty(); })) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(requests(), std::vector<std::string>{"/logs/max-tools-1.0.0.txt"});
    EXPECT_TRUE(sink_.logsShown.size() == 1 &&
                cacheFiles() == std::vector<std::string>{"max-tools-1.0.0.txt"});
}

TEST_F(UpdateLogTest, ClearingTheCacheKeepsReadLogsAndTheNextRequestDownloadsAgain) {
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::u8path(downloadCachePath("").buffer)));
    EXPECT_TRUE(clearDownloadCache()); // no cache folder yet
    cProduct* max = gQvSetup.products[0].get();
    cVersion* latest = max->getSelectedVersion();
    requests();
    max->loadUpdateLog();
    ASSERT_TRUE(runUntil([&] { return sink_.logsShown.size() == 1; })) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(requests().size(), 1U);

    std::ofstream(std::filesystem::u8path(downloadCachePath("unfinished.zip.td").buffer)) << "part";
    ASSERT_TRUE(clearDownloadCache());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(downloadCachePath("").buffer)));
    EXPECT_TRUE(sameText(latest->getLog("en-WW"), "Faster snapping.\n\nSeveral fixes."));

    max->loadUpdateLog();
    EXPECT_EQ(sink_.logsShown.size(), 1U); // the file is gone, so it is fetched before it is shown
    ASSERT_TRUE(runUntil([&] { return sink_.logsShown.size() == 2; })) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(requests(), std::vector<std::string>{"/logs/max-tools-1.1.0.txt"});
    EXPECT_EQ(cacheFiles(), std::vector<std::string>{"max-tools-1.1.0.txt"});
    EXPECT_TRUE(sameText(latest->getLog("en-WW"), "Faster snapping.\n\nSeveral fixes."));
}

} // namespace
