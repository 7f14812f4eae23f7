/*
 * Runs whole installs, updates and uninstalls through the engine's own loop and checks the row,
 * the disk, the install record and the reports sent to the sink. A job starts with a call on the
 * product and then advances only while the loop runs, so a test waits with finish before it looks
 * at results. A package is fetched into the download cache under a partial name ending in .td,
 * unpacked into the row's location and recorded. Many tests put a package of their own into that
 * cache first, or disturb the server, the disk or the cached file, to see that a failure is
 * explained and leaves no half-done work. The engine is the global gQvSetup, so references to
 * products and rows last only until its shutdown.
 */
#include "setup/engine_world.h"

#include "core/zip/zip.h"
#include "setup/download_cache.h"
#include "setup/install_record.h"
#include "setup/qvsetup_event.h"
#include "setup/row_job.h"
#include "support/held_file.h"
#include "support/wine.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// The engine with the demo catalogue loaded, on a machine with a SketchUp 2023 at its default path and
// a 3ds Max 2025 found through its key.
class InstallTest : public EngineTest {
protected:
    // The hosts are placed before the engine starts, so that its search finds them. An assertion
    // that fails in the base SetUp returns only from there, which is why the failure is asked for
    // before going on.
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure())
            return;
        cTestMachine::touch(machine_.programs("SketchUp/SketchUp 2023/SketchUp.exe"));
        addKeyedMax();
        start({}, "QvSetup-Demo", demoServerList());
        ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    }

    // The id must be in the loaded catalogue, as the index found is used without a check. The
    // reference ends with the engine's shutdown.
    static cProduct& product(int appid) {
        return *gQvSetup.products[static_cast<size_t>(gQvSetup.findProduct(appid, nullptr))];
    }
    // Matches the whole name. A missing row throws, which fails the test at once instead of giving
    // it a reference to nothing.
    static cPlugin& row(cProduct& owner, const char* name) {
        for (const auto& plugin : owner.plugins) {
            if (plugin->name == cString(name))
                return *plugin;
        }
        throw std::runtime_error(name);
    }
    // Runs the loop until the row has nothing queued, running or downloading.
    bool finish(const cPlugin& plugin) {
        // A done handler that queues the next step (an update's install) makes the row busy again at once.
        return runUntil([&] { return plugin.state == kPluginIdle && !plugin.busy(); });
    }
    // Installs the product's first version into the row and waits for the job to end.
    bool installFirstVersion(cProduct& owner, cPlugin& plugin) {
        // For product 1001 index 0 is version 1.0.0, which leaves 1.1.0 at index 1 for a later
        // update.
        owner.selectVersion(0);
        owner.install(&plugin, true);
        return finish(plugin);
    }
    static std::vector<std::string> filesOf(const cPlugin& plugin) {
        std::vector<std::string> files;
        for (const cString& file : plugin.files)
            files.emplace_back(file.buffer);
        return files;
    }
    // Picks this row's reports out of the shared sink, in the order they came: -1 opens and closes
    // a run, and the numbers between are positions in the row's file list.
    std::vector<int> installIndexes(const cPlugin& plugin) const {
        std::vector<int> indexes;
        for (const auto& [who, index] : sink_.installs) {
            if (who == &plugin)
                indexes.push_back(index);
        }
        return indexes;
    }
    static std::string cached(const char* name) { return downloadCachePath(name).buffer; }
    // Clears the digest in every version of every product that names the file, because the cache
    // goes by file name and not by product.
    static void forgetDigest(const char* name) {
        for (const auto& owner : gQvSetup.products) {
            for (const auto& version : owner->versions) {
                if (version->filename == cString(name))
                    version->sha256 = "";
            }
        }
    }
    // A zip in the download cache under name, from files given as (entry name, content).
    // The server's digest is of its own package, so the versions that name it forget theirs.
    void cachePackage(const char* name, const std::vector<std::pair<std::string, std::string>>& entries) {
        forgetDigest(name);
        // Sources are named 0, 1, 2 and so on, so an entry name with folders in it needs no such
        // folders here. The entries go into the archive in the order given.
        const std::string sources = machine_.scratch("sources");
        fs::create_directories(fs::u8path(sources));
        fs::create_directories(fs::u8path(cached(name)).parent_path());
        cOwner<cZip> zip(createZip());
        ASSERT_TRUE(zip->open(cached(name).c_str(), "wb"));
        int n = 0;
        for (const auto& [entry, content] : entries) {
            const std::string source = cTestMachine::touch(sources + "/" + std::to_string(n++), content);
            ASSERT_TRUE(zip->addFile(entry.c_str(), source.c_str()));
        }
        // The archive has to be complete on disk before an install opens it: a zip's directory of
        // entries stands at its end.
        zip->close();
    }
    // As the engine gives it: with slashes.
    std::string sketchUpPlugins() const {
        return slashed(machine_.roaming("SketchUp/SketchUp 2023/SketchUp/Plugins"));
    }
};

TEST_F(InstallTest, DownloadThenInstallThenUninstall) {
    cProduct& sketch = product(1010);
    cPlugin& su = row(sketch, "SketchUp 2023");
    ASSERT_EQ(su.flags & kPluginHostFound, kPluginHostFound);
    EXPECT_EQ(su.location.buffer, sketchUpPlugins());
    const std::string package = cached(sketch.getSelectedVersion()->filename.buffer);
    // An empty cache makes sure that the install below really downloads.
    ASSERT_FALSE(fs::exists(fs::u8path(package)));

    sketch.install(&su, true);
    // A row that downloads is busy while its state is still idle, so finish has to ask for both.
    ASSERT_TRUE(su.busy());
    EXPECT_EQ(su.job->step(), eJobStep::kFetching);
    EXPECT_EQ(su.state, kPluginIdle) << "a download does not make the row wait";
    ASSERT_TRUE(finish(su));
    EXPECT_EQ(su.failure, kPluginFailNone) << su.failureReason.buffer;

    ASSERT_FALSE(sink_.downloads.empty());
    EXPECT_FLOAT_EQ(sink_.downloads.back().second, 1.0F);
    // The comparison is strict, so equal steps may follow each other but progress may never go
    // back.
    EXPECT_TRUE(std::is_sorted(sink_.downloads.begin(), sink_.downloads.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; }));
    EXPECT_TRUE(fs::exists(fs::u8path(package)));
    // The partial name is gone once the package has its final one.
    EXPECT_FALSE(fs::exists(fs::u8path(package + ".td")));

    // Installed: every entry reported in order, recorded, and the 1010 settings file beside them.
    EXPECT_EQ(su.flags & (kPluginInstalled | kPluginUpdateAvailable), kPluginInstalled);
    EXPECT_STREQ(su.version.buffer, "2.0.0");
    const std::vector<std::string> files = filesOf(su);
    ASSERT_FALSE(files.empty());
    // For two files the expected run is -1, 0, 1, -1.
    std::vector<int> expected{-1};
    for (int i = 0; i < static_cast<int>(files.size()); ++i)
        expected.push_back(i);
    expected.push_back(-1);
    EXPECT_EQ(installIndexes(su), expected);
    for (const std::string& file : files)
        EXPECT_TRUE(fs::exists(fs::u8path(sketchUpPlugins() + "/" + file))) << file;
    sInstallRecord record;
    // Read back from disk, so this covers what a later start of the program would know, not just
    // the row in memory.
    ASSERT_TRUE(loadInstallRecord(installRecordPath(1010, "sketchup", "SketchUp 2023").buffer, record));
    EXPECT_EQ(record.files.size(), files.size());
    cOwner<cTable> settings(createTable());
    ASSERT_TRUE(settings->loadJson((sketchUpPlugins() + "/qelvo/user/version.json").c_str(), "utf8"));
    EXPECT_STREQ(settings->getString("sign", ""), "demo");

    // A file of the user's keeps its folder; everything recorded goes, last first, and the record too.
    std::ofstream(fs::u8path(sketchUpPlugins() + "/qvsketch/notes.txt")) << "mine";
    sketch.uninstall(&su);
    ASSERT_TRUE(finish(su));
    EXPECT_EQ(su.flags & kPluginInstalled, 0);
    EXPECT_STREQ(su.version.buffer, "");
    // One report for each file and one at either end: three files give five reports. Position 1 is
    // then the first file removed, which is the last in the list, with index 2.
    ASSERT_EQ(sink_.uninstalls.size(), files.size() + 2);
    EXPECT_EQ(sink_.uninstalls[1].second, static_cast<int>(files.size()) - 1);
    EXPECT_EQ(sink_.uninstalls.back().second, -1);
    for (const std::string& file : files)
        EXPECT_FALSE(fs::exists(fs::u8path(sketchUpPlugins() + "/" + file))) << file;
    EXPECT_TRUE(fs::exists(fs::u8path(sketchUpPlugins() + "/qvsketch/notes.txt")));
    EXPECT_FALSE(fs::exists(fs::u8path(installRecordPath(1010, "sketchup", "SketchUp 2023").buffer)));
}

TEST_F(InstallTest, APackageListPlacesItsFilesForTheRowAndAnUpdateReplacesTheVersion) {
    cProduct& max = product(1001);
    cPlugin& max25 = row(max, "3ds Max 2025");
    const std::string location = slashed(machine_.scratch("Max"));
    // The location is the folder that the key names, in contrast to SketchUp's folder under
    // roaming.
    ASSERT_EQ(max25.location.buffer, location);
    max.selectVersion(0);
    max.install(&max25, true);
    max.install(&max25, true); // pressed twice: nothing more happens
    ASSERT_TRUE(finish(max25));
    EXPECT_STREQ(max25.version.buffer, "1.0.0");
    // The record holds the destinations from the package's list, relative to the row's location.
    EXPECT_EQ(filesOf(max25),
              (std::vector<std::string>{"scripts/qvtools.ms", "scripts/qvtools_settings.ms"}));
    // A single run of reports also proves that the second press started nothing, neither beside
    // the first job nor after it.
    EXPECT_EQ(installIndexes(max25), (std::vector<int>{-1, 0, 1, -1}));
    EXPECT_TRUE(fs::exists(fs::u8path(location + "/scripts/qvtools_settings.ms")));
    // The package's list is needed only during the install and must not stay behind in the
    // record's folder.
    EXPECT_FALSE(fs::exists(
        fs::u8path(machine_.roaming("qelvo/qelvo/install/1001-3dsmax/3ds Max 2025/package.json"))));
    cOwner<cTable> settings(createTable());
    ASSERT_TRUE(settings->loadJson((location + "/qelvo/suconfig.json").c_str(), "utf8"));
    EXPECT_STREQ(settings->getString("sign", ""), "demo");
    EXPECT_STREQ(settings->getString("edition", ""), "chinese");

    max.selectVersion(1);
    // Selecting another version is enough to offer the update: the row has 1.0.0 installed and
    // 1.1.0 is now chosen.
    EXPECT_EQ(max25.flags & kPluginUpdateAvailable, kPluginUpdateAvailable);
    // An update runs as more than one step, and its done handler queues the install that follows;
    // finish waits through both.
    max.update(&max25);
    ASSERT_TRUE(finish(max25));
    EXPECT_EQ(max25.failure, kPluginFailNone) << max25.failureReason.buffer;
    EXPECT_STREQ(max25.version.buffer, "1.1.0");
    // The pending reinstall is a passing state of the update. If it stayed set, the row would
    // still look half updated.
    EXPECT_EQ(max25.flags & (kPluginInstalled | kPluginUpdateAvailable | kPluginReinstallPending),
              kPluginInstalled);
    sInstallRecord record;
    ASSERT_TRUE(loadInstallRecord(installRecordPath(1001, "3dsmax", "3ds Max 2025").buffer, record));
    EXPECT_STREQ(record.version.buffer, "1.1.0");
}

TEST_F(InstallTest, AFolderEntryIsRecordedWithItsSlashAndRemovedAfterItsFiles) {
    cProduct& sketch = product(1010);
    cPlugin& su = row(sketch, "SketchUp 2023");
    fs::create_directories(fs::u8path(cached(sketch.getSelectedVersion()->filename.buffer)).parent_path());
    // The archive copied in below is not the server's package. With the digest still set it would
    // count as damaged and be downloaded over.
    forgetDigest(sketch.getSelectedVersion()->filename.buffer);
    fs::copy_file(fs::u8path(QV_SETUP_TEST_DATA "/folder-entry.zip"),
                  fs::u8path(cached(sketch.getSelectedVersion()->filename.buffer)));
    sketch.install(&su, false);
    ASSERT_TRUE(finish(su));
    // The folder has an entry of its own in this archive, and its slash is what tells it from a
    // file in the record.
    EXPECT_EQ(filesOf(su), (std::vector<std::string>{"pkg/", "pkg/a.rb"}));
    sketch.uninstall(&su);
    ASSERT_TRUE(finish(su));
    EXPECT_FALSE(fs::exists(fs::u8path(sketchUpPlugins() + "/pkg")));
    // Index 1, pkg/a.rb, goes before index 0, pkg/, because a folder can be removed only when it
    // is empty.
    EXPECT_EQ(std::vector<int>({sink_.uninstalls[1].second, sink_.uninstalls[2].second}),
              (std::vector<int>{1, 0}));
}

TEST_F(InstallTest, UninstallNeverReachesThroughALink) {
    cProduct& sketch = product(1010);
    cPlugin& su = row(sketch, "SketchUp 2023");
    const std::string outside = machine_.scratch("outside");
    fs::create_directories(fs::u8path(outside));
    std::ofstream(fs::u8path(outside + "/x.txt")) << "keep";
    fs::create_directories(fs::u8path(sketchUpPlugins()));
    // Taking the error as a value keeps a refused link from throwing, so the Wine case can be
    // skipped and any other refusal reported.
    std::error_code linkError;
    fs::create_directory_symlink(fs::u8path(outside), fs::u8path(sketchUpPlugins() + "/link"), linkError);
    if (linkError && qv::test::runningUnderWine())
        GTEST_SKIP() << "Wine cannot create symbolic links";
    ASSERT_FALSE(linkError) << linkError.message();
    // The list is set by hand, as though an install had placed both; the second path leads through
    // the link to the file outside.
    su.files = {cString("link/"), cString("link/x.txt")};
    sketch.uninstall(&su);
    ASSERT_TRUE(finish(su));
    EXPECT_TRUE(fs::exists(fs::u8path(outside + "/x.txt")));
    // symlink_status looks at the link itself, where a plain exists would follow it to the folder
    // outside.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::u8path(sketchUpPlugins() + "/link"))))
        << "the link itself was ours";
}

TEST_F(InstallTest, FailedDownloadsLeaveNothingAndSayWhy) {
    cProduct& sketch = product(1010);
    cPlugin& su = row(sketch, "SketchUp 2023");
    cVersion& version = *sketch.getSelectedVersion();
    // A copy of the real address, since the cases below overwrite the one in the version.
    const cString url = version.url;
    const std::string partial = cached(version.filename.buffer) + ".td";
    struct Case {
        const char* what;
        std::string url;
        const char* sha256;
        int failure;
        const char* reason;
        bool network; // told as the network's failure too, beside the row's
        bool fullDisk = false;
    };
    // The refused http address counts as a network failure of the row, yet nothing was sent, so it
    // is not told as the network's failure. The wrong digest and the full disk use the real
    // address, so their failures come after the server has answered.
    const Case cases[] = {
        {"missing on the server", server_->url("/packages/none.zip"), "", kPluginFailNetwork, "404", true},
        {"server not listening", "https://localhost:1/packages/x.zip", "", kPluginFailNetwork, "", true},
        {"not https", "http://localhost/packages/x.zip", "", kPluginFailNetwork, "https", false},
        {"wrong digest", url.buffer, "00", kPluginFailChecksum, "SHA-256", false},
        // The cache on a full disk: the download's file is the system's always-full device.
        {"full disk", url.buffer, "", kPluginFailFile, " could not be stored in the download cache: ", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(_WIN32)
        if (c.fullDisk)
            continue; // no always-full device there
#else
        if (c.fullDisk) {
            if (!fs::exists("/dev/full"))
                continue;
            fs::create_directories(fs::u8path(partial).parent_path());
            // The download opens its partial file through this link, and each write to the device
            // then fails as on a full disk.
            fs::create_symlink("/dev/full", fs::u8path(partial));
        }
#endif
        version.url = c.url.c_str();
        version.sha256 = c.sha256;
        // Cleared for each case, so a text left by the one before cannot pass for this one's.
        gQvSetup.lastNetworkError = "";
        const size_t checks = sink_.updateChecks.size();
        sketch.install(&su, true);
        ASSERT_TRUE(finish(su));
        EXPECT_EQ(su.failure, c.failure);
        EXPECT_NE(su.failureReason.find(c.reason), -1) << su.failureReason.buffer;
        // A network failure puts the same words in the row and in the engine's own error; any
        // other failure leaves the engine's error empty.
        EXPECT_EQ(gQvSetup.lastNetworkError, c.network ? su.failureReason : cString(""));
        // Exactly one more update check is reported for a network failure and none otherwise,
        // counted from before the install.
        EXPECT_EQ(sink_.updateChecks.size(), checks + (c.network ? 1 : 0));
        if (c.network) {
            EXPECT_EQ(sink_.updateChecks.back(), 1);
        }
        EXPECT_EQ(su.flags & kPluginInstalled, 0);
        EXPECT_FALSE(fs::exists(fs::u8path(cached(version.filename.buffer))));
        // Asks about the link itself: following it would find the device behind it or miss a link
        // left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(fs::u8path(partial))));
    }
}

// Two programs fetching one package at once (two installs from the command line) write the same partial
// file, and the one that ends first takes the cached name: the other then uses that copy when it holds
// exactly what it downloaded, and fails with the cache's reason when it does not.
TEST_F(InstallTest, APackageAnotherProgramCachedFirstIsUsedWhenItIsTheSame) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows moves no file another handle holds open, so the test cannot step in there";
#endif
    const cVersion& version = *product(1010).getSelectedVersion();
    const std::string target = cached(version.filename.buffer);
    const std::string partial = target + ".td";
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the same bytes" : "another file");
        // The first round leaves the package cached, and the second has to start without it.
        fs::remove(fs::u8path(target));
        bool taken = false;
        bool done = false;
        sCacheDownloadResult got;
        // Called directly, without a product or row. The callbacks hold references to the locals
        // above, so the loop has to run until done before the round ends.
        startCacheDownload(
            version.url.buffer, version.filename.buffer, version.sha256.buffer, this,
            [&](int, int) {
                // The other program ends first, while this download still runs.
                if (taken || !fs::exists(fs::u8path(partial)))
                    return;
                if (same) {
                    // An open file keeps its handle through a rename on POSIX, so the download
                    // goes on writing into what is now the cached file and both end up with the
                    // same bytes.
                    fs::rename(fs::u8path(partial), fs::u8path(target));
                } else {
                    // A file of its own, not the one this download still writes into.
                    fs::remove(fs::u8path(partial));
                    std::ofstream(fs::u8path(target), std::ios::binary) << "another file";
                }
                taken = true;
            },
            [&](const sCacheDownloadResult& result) {
                got = result;
                done = true;
            });
        ASSERT_TRUE(runUntil([&] { return done; }));
        // Without this check a round where the other program never stepped in would pass as an
        // ordinary download.
        ASSERT_TRUE(taken) << "the download reported no progress to step in at";
        if (same) {
            EXPECT_EQ(got.failure, eDownloadFailure::kNone) << got.reason.buffer;
            // Success despite the lost race: the path handed out is the copy that already had the
            // cached name.
            EXPECT_EQ(std::string(got.path.buffer), target);
        } else {
            EXPECT_EQ(got.failure, eDownloadFailure::kFile);
            // The cached file has other content, so it must not be passed off as the package that
            // was asked for.
            EXPECT_NE(got.reason.find("could not be stored in the download cache"), -1) << got.reason.buffer;
        }
        EXPECT_FALSE(fs::exists(fs::u8path(partial)));
    }
}

TEST_F(InstallTest, AnUnpackThatFailsLeavesTheRowAsItWas) {
    cProduct& sketch = product(1011);
    cPlugin& su = row(sketch, "SketchUp 2023");
    const char* name = sketch.getSelectedVersion()->filename.buffer;
    // The opening of a package list for this row; each case that uses it adds its files and closes
    // the brackets.
    const std::string listFor = R"({"packages": [{"name": "SketchUp 2023", "files": [)";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* reason;
    };
    // In the first two cases ok/a.txt is valid and comes first, so it may already be placed when
    // the second file fails. That gives the undoing something to undo.
    const Case cases[] = {
        {"a destination outside the folder",
         {{"package.json",
           listFor + R"({"src": "a.txt", "dst": "ok/a.txt"}, {"src": "a.txt", "dst": "../a.txt"}]}]})"},
          {"a.txt", "a"}},
         "outside"},
        {"an entry missing from the archive",
         {{"package.json",
           listFor + R"({"src": "a.txt", "dst": "ok/a.txt"}, {"src": "b.txt", "dst": "ok/b.txt"}]}]})"},
          {"a.txt", "a"}},
         "b.txt"},
        {"no files for the row", {{"package.json", R"({"packages": []})"}, {"a.txt", "a"}}, "no files"},
        {"a package list that is not JSON", {{"package.json", "{"}, {"a.txt", "a"}}, "JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cachePackage(name, c.entries);
        sketch.install(&su, false);
        ASSERT_TRUE(finish(su));
        // The checks are the same for all four cases: the row has a reason, no installed flag, no
        // files and no record.
        EXPECT_EQ(su.failure, kPluginFailUnpack);
        EXPECT_NE(su.failureReason.find(c.reason), -1) << su.failureReason.buffer;
        EXPECT_EQ(su.flags & kPluginInstalled, 0);
        EXPECT_TRUE(su.files.empty());
        EXPECT_FALSE(fs::exists(fs::u8path(sketchUpPlugins() + "/ok")))
            << "what was placed before the failure is gone";
        // From the Plugins folder ../a.txt leads to the SketchUp folder above it, so this is where
        // an escaped file would lie.
        EXPECT_FALSE(fs::exists(fs::u8path(machine_.roaming("SketchUp/SketchUp 2023/SketchUp/a.txt"))));
        EXPECT_FALSE(fs::exists(fs::u8path(installRecordPath(1011, "sketchup", "SketchUp 2023").buffer)));
    }

    // A damaged entry, where nothing tells whether the cache or the server is at fault: the reason says
    // how to get a fresh copy.
    const std::string big(64 * 1024, 'q');
    // Without a package.json the whole archive is unpacked. The digest is forgotten again, so the
    // damage is not noticed by comparing digests first.
    cachePackage(name, {{"big.txt", big}});
    {
        // Opening for both reading and writing keeps the content, where writing alone would empty
        // the file. The braces close the stream, so the damage is on disk before the install
        // starts.
        std::fstream file(fs::u8path(cached(name)), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file << "damage";
    }
    sketch.install(&su, false);
    ASSERT_TRUE(finish(su));
    EXPECT_EQ(su.failure, kPluginFailUnpack);
    // The advice is needed here because no digest can tell that the cached copy is bad, so the
    // same file would be used on every attempt.
    EXPECT_NE(su.failureReason.find("clearing the download cache fetches it again"), -1)
        << su.failureReason.buffer;
    EXPECT_FALSE(fs::exists(fs::u8path(sketchUpPlugins() + "/big.txt")));
}

// A cached package that cannot be opened, or no longer matches the server's digest, is fetched again
// once instead of failing every install of its version from then on.
TEST_F(InstallTest, ADamagedCachedPackageIsFetchedAgainOnce) {
    cProduct& sketch = product(1011);
    cPlugin& su = row(sketch, "SketchUp 2023");
    const std::string name = sketch.getSelectedVersion()->filename.buffer;
    // Kept aside because cachePackage clears the digest; it is put back below so that the cached
    // file can be found not to match.
    const std::string valid = sketch.getSelectedVersion()->sha256.buffer;
    // The empty text stands for the second round, where a well-formed zip with other content takes
    // the package's place.
    for (const std::string& content : {std::string("not a zip"), std::string()}) {
        SCOPED_TRACE(content.empty() ? "another zip" : "not a zip");
        if (content.empty())
            cachePackage(name.c_str(), {{"other.txt", "x"}});
        else
            cTestMachine::touch(cached(name.c_str()), content);
        sketch.getSelectedVersion()->sha256 = valid.c_str();
        // Reading the requests also empties their list, so the count below covers this install
        // alone.
        requests();
        sketch.install(&su, false);
        ASSERT_TRUE(finish(su));
        EXPECT_EQ(su.failure, kPluginFailNone) << su.failureReason.buffer;
        EXPECT_EQ(su.flags & kPluginInstalled, kPluginInstalled);
        EXPECT_EQ(requests().size(), 1U) << "fetched once";
        // The bad copy has been replaced in the cache, so the next install needs no download.
        EXPECT_EQ(cUtil::getFileSha256(cached(name.c_str()).c_str(), false), cString(valid.c_str()));
        // The second round needs a row without an install, or its installed flag would prove
        // nothing.
        sketch.uninstall(&su);
        ASSERT_TRUE(finish(su));
    }
}

TEST_F(InstallTest, AFailedUnpackSaysWhyAndLeavesNothingBehind) {
    cProduct& sketch = product(1011);
    cPlugin& su = row(sketch, "SketchUp 2023");
    const char* name = sketch.getSelectedVersion()->filename.buffer;
    // A folder stands where the package's second file goes.
    fs::create_directories(fs::u8path(sketchUpPlugins() + "/qv.rb"));
    const std::string listed =
        R"({"packages": [{"name": "SketchUp 2023", "files": [)"
        R"({"src": "first.txt", "dst": "first.txt"}, {"src": "qv.rb", "dst": "qv.rb"}]}]})";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string reason;
    };
    // The same obstacle is met by both ways of unpacking: without a list the reason opens with the
    // package's name, with one it opens with the file's.
    const Case cases[] = {
        {"the whole archive",
         {{"first.txt", "1"}, {"qv.rb", "x"}},
         std::string(name) + " could not be unpacked into "},
        {"the package's list",
         {{"package.json", listed}, {"first.txt", "1"}, {"qv.rb", "x"}},
         "could not unpack qv.rb: a folder is at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cachePackage(name, c.entries);
        sketch.install(&su, false);
        ASSERT_TRUE(finish(su));
        EXPECT_EQ(su.failure, kPluginFailUnpack);
        const std::string reason = su.failureReason.buffer;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // Whatever the opening, the reason has to name the file and say that a folder stands in
        // its way.
        EXPECT_NE(reason.find("qv.rb: a folder is at "), std::string::npos) << reason;
        EXPECT_NE(reason.find("where the file goes"), std::string::npos) << reason;
        EXPECT_FALSE(fs::exists(fs::u8path(sketchUpPlugins() + "/first.txt")))
            << "what was placed before the failure is gone";
        // Undoing the install removes what it placed, not what was there before.
        EXPECT_TRUE(fs::is_directory(fs::u8path(sketchUpPlugins() + "/qv.rb")));
    }
}

TEST_F(InstallTest, AListedFileTheArchiveLacksIsNamedInTheReason) {
    cProduct& sketch = product(1011);
    cPlugin& su = row(sketch, "SketchUp 2023");
    // The list is the archive's only entry, so the file it names cannot be found.
    cachePackage(sketch.getSelectedVersion()->filename.buffer,
                 {{"package.json", R"({"packages": [{"name": "SketchUp 2023", "files": [)"
                                   R"({"src": "missing.rb", "dst": "qv.rb"}]}]})"}});
    sketch.install(&su, false);
    ASSERT_TRUE(finish(su));
    EXPECT_EQ(su.failure, kPluginFailUnpack);
    const std::string reason = su.failureReason.buffer;
    // Searching backwards from position 0 can match only at the start, so the reason has to begin
    // with these words.
    EXPECT_EQ(reason.rfind("could not unpack missing.rb: the archive holds no entry named missing.rb", 0), 0u)
        << reason;
}

TEST_F(InstallTest, AnUpdateThatCannotInstallLeavesTheOldVersion) {
    cProduct& max = product(1001);
    cPlugin& max25 = row(max, "3ds Max 2025");
    ASSERT_TRUE(installFirstVersion(max, max25));
    ASSERT_STREQ(max25.version.buffer, "1.0.0");
    max.selectVersion(1);
    // Puts a broken list in place of the 1.1.0 package and forgets its digest, so the update takes
    // it from the cache instead of fetching a good one.
    cachePackage(max.getSelectedVersion()->filename.buffer, {{"package.json", "{"}});
    max.update(&max25);
    ASSERT_TRUE(finish(max25));
    EXPECT_EQ(max25.failure, kPluginFailUnpack);
    EXPECT_NE(max25.failureReason.find("JSON"), -1) << max25.failureReason.buffer;
    // The new package has to prove readable before the old version goes; otherwise the row would
    // end with neither.
    EXPECT_STREQ(max25.version.buffer, "1.0.0");
    // The update stays on offer, so the user can try again.
    EXPECT_EQ(max25.flags & (kPluginInstalled | kPluginUpdateAvailable),
              kPluginInstalled | kPluginUpdateAvailable);
    EXPECT_TRUE(fs::exists(fs::u8path(machine_.scratch("Max/scripts/qvtools.ms"))));
}

// A recorded file that another program holds open, as a running host holds its plug-ins, could be
// neither replaced nor removed: the update and the uninstall change nothing and say why, rather than
// leave the row half removed. Opens lock nothing on POSIX.
TEST_F(InstallTest, AFileInUseStopsAnUpdateOrUninstallBeforeAnythingGoes) {
#if !defined(_WIN32)
    GTEST_SKIP() << "an open file locks nothing here";
#else
    cProduct& max = product(1001);
    cPlugin& max25 = row(max, "3ds Max 2025");
    ASSERT_TRUE(installFirstVersion(max, max25));
    ASSERT_STREQ(max25.version.buffer, "1.0.0");
    // Has to live through both rounds, since the file is in use only as long as this object holds
    // it.
    const cHeldFile held(fs::u8path(machine_.scratch("Max/scripts/qvtools.ms")));
    ASSERT_TRUE(held.held());
    max.selectVersion(1);
    // The second round can use the same row because the first, when refused, leaves it installed.
    for (const bool update : {true, false}) {
        SCOPED_TRACE(update ? "update" : "uninstall");
        if (update)
            max.update(&max25);
        else
            max.uninstall(&max25);
        ASSERT_TRUE(finish(max25));
        EXPECT_EQ(max25.failure, kPluginFailUnpack);
        EXPECT_NE(max25.failureReason.find("scripts/qvtools.ms is in use by another program"), -1)
            << max25.failureReason.buffer;
        EXPECT_STREQ(max25.version.buffer, "1.0.0");
        // A pending reinstall left set after the refusal would mean that the update had begun.
        EXPECT_EQ(max25.flags & (kPluginInstalled | kPluginReinstallPending), kPluginInstalled);
        // Nobody holds this second file, so its presence shows that the check comes before the
        // first removal and not file by file.
        EXPECT_TRUE(fs::exists(fs::u8path(machine_.scratch("Max/scripts/qvtools_settings.ms"))));
        sInstallRecord record;
        ASSERT_TRUE(loadInstallRecord(installRecordPath(1001, "3dsmax", "3ds Max 2025").buffer, record));
        EXPECT_STREQ(record.version.buffer, "1.0.0");
    }
#endif
}

TEST_F(InstallTest, StoppingMidDownloadLetsTheDownloadGo) {
    cProduct& sketch = product(1010);
    cPlugin& su = row(sketch, "SketchUp 2023");
    // A copy, because shutdown destroys the version that owns the name and the checks after it
    // still need it.
    const std::string name = sketch.getSelectedVersion()->filename.buffer;
    sketch.install(&su, true);
    // The loop has not run since the install was asked for, so the download is surely unfinished
    // here.
    ASSERT_TRUE(isCacheDownloadRunning(name.c_str()));
    gQvSetup.shutdown(); // the products go with it
    // Letting go covers both sides: no transfer goes on for a product that is gone, and no partial
    // file stays.
    EXPECT_FALSE(isCacheDownloadRunning(name.c_str()));
    EXPECT_FALSE(fs::exists(fs::u8path(cached(name.c_str()) + ".td")));

    // A new start fetches the package again.
    sink_ = cRecordingSink();
    start({}, "QvSetup-Demo", demoServerList());
    ASSERT_TRUE(runUntilUpdatesChecked());
    // The row is looked up anew, since sketch and su went with the products.
    cPlugin& again = row(product(1010), "SketchUp 2023");
    product(1010).install(&again, true);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again.flags & kPluginInstalled, kPluginInstalled) << again.failureReason.buffer;
}

// A package download the network cuts off keeps what arrived; the next attempt, after a restart of the
// program or at once in the same run, fetches only the rest.
TEST_F(InstallTest, ACutOffDownloadContinuesWithTheRest) {
    constexpr size_t kCut = 200;
    cProduct& sketch = product(1010);
    cPlugin& su = row(sketch, "SketchUp 2023");
    const std::string name = sketch.getSelectedVersion()->filename.buffer;
    const std::string partial = cached(name.c_str()) + ".td";
    auto* http = dynamic_cast<cHttpCURL*>(gHttp);
    // Saved so that the normal number can be put back; the last part of the test depends on
    // retries.
    const int retries = http->retries;
    if (!server_->cutDownloads(kCut, 1))
        GTEST_SKIP() << "the demo server runs in another process, which cannot be told to cut a download";
    // Packages of a size the lines below can name.
    const auto packageLines = [&] {
        // Keeps what follows the path, a status and a size. The search starts at 5 to pass the
        // space after GET, so a line ending in "name 206 800" gives "206 800". Reading the lines
        // also empties the server's log.
        std::vector<std::string> lines;
        for (const std::string& line : server_->requestLines()) {
            if (line.rfind("GET /packages/" + name + " ", 0) == 0)
                lines.push_back(line.substr(line.find(' ', 5) + 1));
        }
        return lines;
    };
    (void)server_->requestLines();

    // Without retries the cut ends the install, as if the program had stopped there; with them the
    // rest would be fetched in the same run.
    http->retries = 0;
    sketch.install(&su, true);
    ASSERT_TRUE(finish(su));
    http->retries = retries;
    EXPECT_EQ(su.failure, kPluginFailNetwork);
    EXPECT_NE(su.failureReason.find("broke off"), -1) << su.failureReason.buffer;
    ASSERT_TRUE(fs::exists(fs::u8path(partial)));
    // Exactly the bytes that arrived are kept, and the request for the rest starts from their
    // number.
    EXPECT_EQ(fs::file_size(fs::u8path(partial)), kCut);
    // A second file beside the partial one goes with it and disappears when the download is
    // complete.
    EXPECT_TRUE(fs::exists(fs::u8path(partial + ".json")));
    const std::vector<std::string> cut = packageLines();
    ASSERT_EQ(cut.size(), 1u);
    // The line reads "200 " and the package's full size, so the number starts at position 4.
    const size_t size = std::stoul(cut[0].substr(4));

    // The next run asks for the rest only.
    gQvSetup.shutdown();
    sink_ = cRecordingSink();
    start({}, "QvSetup-Demo", demoServerList());
    ASSERT_TRUE(runUntilUpdatesChecked());
    cPlugin& again = row(product(1010), "SketchUp 2023");
    (void)server_->requestLines();
    product(1010).install(&again, true);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again.flags & kPluginInstalled, kPluginInstalled) << again.failureReason.buffer;
    // Status 206 is HTTP's partial content. A package of 1000 bytes cut at 200 would give the
    // single line "206 800".
    EXPECT_EQ(packageLines(), std::vector<std::string>{"206 " + std::to_string(size - kCut)});
    EXPECT_FALSE(fs::exists(fs::u8path(partial)));
    EXPECT_FALSE(fs::exists(fs::u8path(partial + ".json")));
    // The kept part and the rest together make the full size, so nothing is missing or stored
    // twice.
    EXPECT_EQ(fs::file_size(fs::u8path(cached(name.c_str()))), size);

    // In one run: the cut is followed at once by a request for the rest.
    product(1010).uninstall(&again);
    ASSERT_TRUE(finish(again));
    // With the package still cached the install would not ask the server at all.
    ASSERT_TRUE(clearDownloadCache());
    ASSERT_TRUE(server_->cutDownloads(kCut, 1));
    product(1010).install(&again, true);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again.flags & kPluginInstalled, kPluginInstalled) << again.failureReason.buffer;
    // Retries are back, so one install makes two requests: the whole package, cut off after 200
    // bytes, and then the remainder.
    EXPECT_EQ(packageLines(), (std::vector<std::string>{"200 " + std::to_string(size),
                                                        "206 " + std::to_string(size - kCut)}));
}

TEST_F(InstallTest, ClearingTheCacheMakesTheNextInstallDownloadAgain) {
    cProduct& blender = product(1020);
    cPlugin& sketchRow = row(product(1010), "SketchUp 2023");
    product(1010).install(&sketchRow, true);
    ASSERT_TRUE(finish(sketchRow));
    ASSERT_TRUE(fs::exists(fs::u8path(cached(product(1010).getSelectedVersion()->filename.buffer))));
    EXPECT_TRUE(clearDownloadCache());
    EXPECT_FALSE(fs::exists(fs::u8path(cached(""))));
    EXPECT_TRUE(clearDownloadCache()) << "a missing cache is cleared already";
    // Removing the files needs the row's list and not the package, so it works with the cache
    // already cleared.
    product(1010).uninstall(&sketchRow);
    ASSERT_TRUE(finish(sketchRow));
    // Download progress is reported just while a package is fetched, so a higher count after the
    // second install proves a new download.
    const size_t downloads = sink_.downloads.size();
    product(1010).install(&sketchRow, true);
    ASSERT_TRUE(finish(sketchRow));
    EXPECT_GT(sink_.downloads.size(), downloads);
    EXPECT_EQ(sketchRow.flags & kPluginInstalled, kPluginInstalled);
    (void)blender;
}

} // namespace
