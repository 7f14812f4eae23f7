#include "setup/engine_world.h"

#include "core/task/task.h"
#include "core/task/task_system.h"
#include "core/zip/zip.h"
#include "setup/download_cache.h"
#include "setup/install_record.h"
#include "setup/job_files.h"
#include "setup/job_journal.h"
#include "setup/qvsetup_event.h"
#include "setup/row_job.h"

#include <map>

#include "support/wine.h"

namespace {

namespace fs = std::filesystem;

// What a folder holds: every path below it (folders with a trailing '/') and each file's bytes.
using tTree = std::map<std::string, std::string>;

std::string utf8(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

tTree treeOf(const std::string& folder) {
    tTree tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(fs::u8path(folder), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = utf8(fs::relative(it->path(), fs::u8path(folder)).generic_u8string());
        if (it->is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = readFile(utf8(it->path().u8string()));
    }
    return tree;
}

// The files only, outside the job's own work folder: what a committed job whose tidying failed has
// left is that folder and empty folders, which the next start removes.
tTree filesOutsideWork(tTree tree) {
    for (auto it = tree.begin(); it != tree.end();)
        it = it->first.rfind(".qvsetup", 0) == 0 || it->first.back() == '/' ? tree.erase(it) : std::next(it);
    return tree;
}

// The 3ds Max 2025 row of the demo catalogue's first product, in a folder that also holds the user's
// own files, with packages of the test's own in the download cache: 1.0.0 places a.ms, sub/b.ms and
// the user's user.ms; 1.1.0 changes a.ms, drops sub/b.ms and user.ms and adds new/c.ms. Both write the
// product's settings file. No pause between files.
class RowJobTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure())
            return;
        addKeyedMax();
        gQvSetup.filePauseMs = 0;
        start({}, "QvSetup-Demo", demoServerList());
        ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
        product_ = gQvSetup.products[static_cast<size_t>(gQvSetup.findProduct(1001, nullptr))].get();
        for (const auto& plugin : product_->plugins) {
            if (plugin->name == cString("3ds Max 2025"))
                row_ = plugin.get();
        }
        ASSERT_TRUE(row_);
        cachePackage(
            0, {{"a.ms", "a1"}, {"b.ms", "b1"}, {"user.ms", "u1"}},
            {{"a.ms", "scripts/a.ms"}, {"b.ms", "scripts/sub/b.ms"}, {"user.ms", "scripts/user.ms"}});
        cachePackage(1, {{"a.ms", "a2"}, {"c.ms", "c2"}},
                     {{"a.ms", "scripts/a.ms"}, {"c.ms", "scripts/new/c.ms"}});
    }
    void TearDown() override {
        setJobFileFault(nullptr);
        gQvSetup.filePauseMs = 10;
        EngineTest::TearDown();
    }

    // A package for the version at index, from (entry, content) and its list of (src, dst).
    void cachePackage(int index, const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::vector<std::pair<std::string, std::string>>& listed) {
        cVersion& version = *product_->versions[static_cast<size_t>(index)];
        version.sha256 = "";
        const std::string path = downloadCachePath(version.filename.buffer).buffer;
        fs::create_directories(fs::u8path(path).parent_path());
        std::string list = R"({"packages": [{"name": "3ds Max 2025", "files": [)";
        for (size_t i = 0; i < listed.size(); ++i)
            list += std::string(i ? ", " : "") + R"({"src": ")" + listed[i].first + R"(", "dst": ")" +
                    listed[i].second + "\"}";
        list += "]}]}";
        cOwner<cZip> zip(createZip());
        ASSERT_TRUE(zip->open(path.c_str(), "wb"));
        std::vector<std::pair<std::string, std::string>> all = entries;
        all.emplace_back("package.json", list);
        int n = 0;
        for (const auto& [entry, content] : all) {
            const std::string source = cTestMachine::touch(
                machine_.scratch("src/" + std::to_string(index) + "-" + std::to_string(n++)), content);
            ASSERT_TRUE(zip->addFile(entry.c_str(), source.c_str()));
        }
        zip->close();
    }

    std::string max(const std::string& relative = "") const { return machine_.scratch("Max/" + relative); }
    std::string recordPath() const { return installRecordPath(1001, "3dsmax", "3ds Max 2025").buffer; }
    std::string journalPath() const { return jobJournalPath(1001, "3dsmax", "3ds Max 2025").buffer; }

    // The folder as the user left it (and the host's own file), nothing installed.
    void resetToUserFiles() {
        // The checks an install queues behind itself may still be reading its files; Windows would not
        // let them go meanwhile.
        ASSERT_TRUE(drainWorker());
        fs::remove_all(fs::u8path(max()));
        fs::remove_all(fs::u8path(recordPath()).parent_path());
        cTestMachine::touch(max("3dsmax.exe"));
        cTestMachine::touch(max("scripts/notes.txt"), "the user's notes");
        cTestMachine::touch(max("scripts/user.ms"), "the user's own script");
        row_->version = "";
        row_->files.clear();
        row_->flags &= ~(kPluginInstalled | kPluginUpdateAvailable);
        row_->failure = kPluginFailNone;
    }
    bool run(eJobKind kind, int version) {
        product_->selectVersion(version);
        switch (kind) {
        case eJobKind::kInstall:
            product_->install(row_, false);
            break;
        case eJobKind::kUpdate:
            product_->update(row_);
            break;
        case eJobKind::kUninstall:
            product_->uninstall(row_);
            break;
        }
        return runUntil([&] { return !row_->busy() && row_->state == kPluginIdle; });
    }
    // Brings the row to where the operation starts: nothing installed for an install, 1.0.0 otherwise,
    // with the checks that follow an install in its record.
    void prepare(eJobKind kind) {
        resetToUserFiles();
        if (kind != eJobKind::kInstall) {
            ASSERT_TRUE(run(eJobKind::kInstall, 0));
            ASSERT_EQ(row_->failure, kPluginFailNone) << row_->failureReason.buffer;
            ASSERT_TRUE(drainWorker());
        }
    }
    // Runs until everything queued on the worker so far has finished.
    bool drainWorker() {
        struct cMark final : cDelegate<sTaskArgs> {
            explicit cMark(bool* reached) : reached_(reached) {}
            void release() override { delete this; }
            void invoke(sTaskArgs* /*args*/, void* /*param*/) override {
                if (reached_)
                    *reached_ = true;
            }
            bool* reached_;
        };
        bool reached = false;
        getTaskSystem()->postTask(nullptr, nullptr, nullptr, -1, new cMark(nullptr), nullptr,
                                  new cMark(&reached));
        return runUntil([&] { return reached; });
    }
    // Runs the job with every file operation counted: how many it made (0 when it failed), and the
    // folder as it left it.
    int countOperations(eJobKind kind, int version, tTree& after) {
        int operations = 0;
        setJobFileFault([&operations](int n) {
            operations = std::max(operations, n);
            return false;
        });
        const bool ran = run(kind, version);
        setJobFileFault(nullptr);
        after = treeOf(max());
        return ran && row_->failure == kPluginFailNone ? operations : 0;
    }
    // The record's version and files, "" when there is none.
    std::string recordSays() const {
        sInstallRecord record;
        if (!loadInstallRecord(recordPath().c_str(), record))
            return "";
        std::string said = record.version.buffer;
        for (const cString& file : record.files)
            said += std::string(" ") + file.buffer;
        return said;
    }
    std::string rowSays() const {
        if (!(row_->flags & kPluginInstalled))
            return "";
        std::string said = row_->version.buffer;
        for (const cString& file : row_->files)
            said += std::string(" ") + file.buffer;
        return said;
    }

    cProduct* product_ = nullptr;
    cPlugin* row_ = nullptr;
};

// Every file-system operation of an install, an update and an uninstall is made to fail in turn; each
// time the row ends wholly as it was or wholly as the job makes it, the record says exactly that, and
// the user's own files are untouched (when the job did not replace them by its own).
TEST_F(RowJobTest, AFailureAtAnyStepLeavesTheRowWhollyOldOrWhollyNew) {
    struct Case {
        eJobKind kind;
        int version;
    };
    for (const Case c :
         {Case{eJobKind::kInstall, 0}, Case{eJobKind::kUpdate, 1}, Case{eJobKind::kUninstall, 0}}) {
        SCOPED_TRACE(jobKindWord(c.kind));
        prepare(c.kind);
        const tTree before = treeOf(max());
        const std::string recordBefore = recordSays();
        ASSERT_EQ(rowSays(), recordBefore);
        int operations = 0;
        setJobFileFault([&operations](int n) {
            operations = std::max(operations, n);
            return false;
        });
        ASSERT_TRUE(run(c.kind, c.version));
        ASSERT_EQ(row_->failure, kPluginFailNone) << row_->failureReason.buffer;
        const tTree after = treeOf(max());
        const std::string recordAfter = recordSays();
        EXPECT_NE(after, before);
        EXPECT_EQ(rowSays(), recordAfter);
        EXPECT_FALSE(fs::exists(fs::u8path(journalPath())));
        EXPECT_FALSE(fs::exists(fs::u8path(max(".qvsetup"))));
        ASSERT_GT(operations, 5);

        for (int failing = 1; failing <= operations; ++failing) {
            SCOPED_TRACE(failing);
            prepare(c.kind);
            setJobFileFault([failing](int n) { return n == failing; });
            ASSERT_TRUE(run(c.kind, c.version));
            setJobFileFault(nullptr);
            // The checks a committed job queues behind itself rewrite its record; the next start, which
            // this stands for, comes after them.
            ASSERT_TRUE(drainWorker());
            // The record says which: a job counts as done once it is written.
            const bool old = recordSays() == recordBefore;
            ASSERT_TRUE(old || recordSays() == recordAfter) << "half done";
            if (old) {
                EXPECT_EQ(treeOf(max()), before);
            } else {
                EXPECT_EQ(filesOutsideWork(treeOf(max())), filesOutsideWork(after));
            }
            EXPECT_EQ(rowSays(), old ? recordBefore : recordAfter);
            EXPECT_EQ(row_->failure != kPluginFailNone, old) << row_->failureReason.buffer;
            if (old) {
                EXPECT_NE(row_->failureReason.find("a fault made by a test"), -1)
                    << row_->failureReason.buffer;
            }
            EXPECT_EQ(readFile(max("scripts/notes.txt")), "the user's notes");
            // What a fault in the tidying after the commit left, the next start tidies.
            (void)recoverInterruptedJobs();
            EXPECT_EQ(treeOf(max()), old ? before : after);
            EXPECT_FALSE(fs::exists(fs::u8path(journalPath())));
        }
    }
}

// An update cut off in the tidying after its commit, whose record then does not read (a file being
// replaced, a scanner holding it, a damaged disk): recovery can tell neither way, and a guess would
// delete either the new files or the backups of the old. So it changes nothing and says why; once the
// record reads, the update is completed.
TEST_F(RowJobTest, RecoveryLeavesAJobAsItIsWhileItsRecordDoesNotRead) {
    prepare(eJobKind::kUpdate);
    tTree after;
    const int operations = countOperations(eJobKind::kUpdate, 1, after);
    ASSERT_GT(operations, 0);
    prepare(eJobKind::kUpdate);
    // The last operation of a job is its journal's removal.
    setJobFileFault([operations](int n) { return n == operations; });
    ASSERT_TRUE(run(eJobKind::kUpdate, 1));
    setJobFileFault(nullptr);
    ASSERT_TRUE(drainWorker());
    ASSERT_TRUE(fs::exists(fs::u8path(journalPath())));
    const std::string record = readFile(recordPath());
    cTestMachine::touch(recordPath(), record.substr(0, record.size() / 2));

    const std::vector<cString> said = recoverInterruptedJobs();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("could not be read"), -1) << said[0].buffer;
    EXPECT_TRUE(fs::exists(fs::u8path(journalPath())));
    EXPECT_EQ(treeOf(max()), after);

    cTestMachine::touch(recordPath(), record);
    (void)recoverInterruptedJobs();
    EXPECT_FALSE(fs::exists(fs::u8path(journalPath())));
    EXPECT_EQ(treeOf(max()), after);
}

// A job whose roll-back failed too keeps its journal, which names the backups of what it moved aside.
// The next job of the row puts that one right before it writes a journal of its own over it, so nothing
// is left behind in the work folder, and the row ends as one clean update makes it.
TEST_F(RowJobTest, TheNextJobPutsRightAnEarlierOneThatCouldNotBeRolledBack) {
    prepare(eJobKind::kUpdate);
    const std::string recordBefore = recordSays();
    tTree after;
    const int operations = countOperations(eJobKind::kUpdate, 1, after);
    ASSERT_GT(operations, 0);
    int settled = 0;
    for (int from = 1; from <= operations; ++from) {
        SCOPED_TRACE(from);
        prepare(eJobKind::kUpdate);
        // Every operation from this one on fails, those of the roll-back included.
        setJobFileFault([from](int n) { return n >= from; });
        ASSERT_TRUE(run(eJobKind::kUpdate, 1));
        setJobFileFault(nullptr);
        ASSERT_TRUE(drainWorker());
        if (recordSays() != recordBefore || !fs::exists(fs::u8path(journalPath())))
            continue;
        ++settled;
        ASSERT_TRUE(run(eJobKind::kUpdate, 1));
        EXPECT_EQ(row_->failure, kPluginFailNone) << row_->failureReason.buffer;
        EXPECT_EQ(treeOf(max()), after);
        EXPECT_FALSE(fs::exists(fs::u8path(journalPath())));
    }
    EXPECT_GT(settled, 0);
}

TEST_F(RowJobTest, UninstallKeepsAFileTheUserChangedAndNamesIt) {
    prepare(eJobKind::kUninstall);
    cTestMachine::touch(max("scripts/sub/b.ms"), "edited by the user");
    ASSERT_TRUE(run(eJobKind::kUninstall, 0));
    EXPECT_EQ(row_->failure, kPluginFailNone) << row_->failureReason.buffer;
    EXPECT_EQ(row_->notice, cString("kept, changed since it was installed: scripts/sub/b.ms"));
    EXPECT_EQ(readFile(max("scripts/sub/b.ms")), "edited by the user");
    EXPECT_FALSE(fs::exists(fs::u8path(max("scripts/a.ms"))));
    EXPECT_EQ(recordSays(), "");
    // A file already gone is no failure either.
    prepare(eJobKind::kUninstall);
    fs::remove(fs::u8path(max("scripts/a.ms")));
    ASSERT_TRUE(run(eJobKind::kUninstall, 0));
    EXPECT_EQ(row_->failure, kPluginFailNone) << row_->failureReason.buffer;
    EXPECT_FALSE(fs::exists(fs::u8path(max("scripts/sub"))));
}

// A file that cannot be removed fails the uninstall with its name and the system's reason, and nothing
// goes; once the cause is gone, the next uninstall removes everything.
TEST_F(RowJobTest, AnUninstallThatCannotRemoveAFileChangesNothingAndSaysWhy) {
    prepare(eJobKind::kUninstall);
    const tTree before = treeOf(max());
    fs::permissions(fs::u8path(max("scripts/sub")), fs::perms::owner_write, fs::perm_options::remove);
    if (std::ofstream(fs::u8path(max("scripts/sub/probe")))) {
        fs::remove(fs::u8path(max("scripts/sub/probe")));
        fs::permissions(fs::u8path(max("scripts/sub")), fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "a folder without write permission does not stop this user (root, or Wine)";
    }
    ASSERT_TRUE(run(eJobKind::kUninstall, 0));
    fs::permissions(fs::u8path(max("scripts/sub")), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(row_->failure, kPluginFailUnpack);
    EXPECT_NE(row_->failureReason.find("scripts/sub/b.ms"), -1) << row_->failureReason.buffer;
    EXPECT_NE(row_->failureReason.find("denied"), -1) << row_->failureReason.buffer;
    EXPECT_EQ(treeOf(max()), before);
    EXPECT_STREQ(row_->version.buffer, "1.0.0");
    ASSERT_TRUE(run(eJobKind::kUninstall, 0));
    EXPECT_EQ(row_->failure, kPluginFailNone) << row_->failureReason.buffer;
    EXPECT_EQ(recordSays(), "");
}

// A journal left by a process that died is rolled back at the next start, before any row is read, and
// said once.
TEST_F(RowJobTest, AJobCutOffIsRolledBackAtTheNextStart) {
    prepare(eJobKind::kUpdate);
    const tTree before = treeOf(max());
    // An update killed halfway through placing: its journal, one file replaced (the old one in the
    // backup), a folder made and a new file in it, and no new record.
    sJobJournal journal;
    journal.id = "00000000000000ab";
    journal.pid = 0x7ffffff0; // no such process
    journal.kind = eJobKind::kUpdate;
    journal.from = "1.0.0";
    journal.to = "1.1.0";
    journal.appid = 1001;
    journal.platform = "3dsmax";
    journal.root = "qelvo";
    journal.row = "3ds Max 2025";
    journal.location = row_->location;
    journal.steps = {{"scripts/a.ms", eStepAction::kReplace},
                     {"scripts/new", eStepAction::kFolder},
                     {"scripts/new/c.ms", eStepAction::kCreate}};
    cJobFiles files;
    ASSERT_TRUE(saveJobJournal(journalPath().c_str(), journal, files));
    fs::create_directories(fs::u8path(jobBackupPath(journal, "scripts").buffer));
    fs::rename(fs::u8path(max("scripts/a.ms")), fs::u8path(jobBackupPath(journal, "scripts/a.ms").buffer));
    cTestMachine::touch(max("scripts/a.ms"), "a2");
    cTestMachine::touch(max("scripts/new/c.ms"), "c2");
    gQvSetup.shutdown();

    sink_ = cRecordingSink();
    // The line is said in the interface language (a Chinese system's would be Chinese).
    start({"-language", "en-WW"}, "QvSetup-Demo", demoServerList());
    ASSERT_EQ(gQvSetup.recovered.size(), 1U);
    EXPECT_EQ(gQvSetup.recovered[0],
              cString("An interrupted update of 3ds Max 2025 from 1.0.0 to 1.1.0 was rolled back"));
    EXPECT_EQ(treeOf(max()), before);
    EXPECT_FALSE(fs::exists(fs::u8path(journalPath())));
    ASSERT_TRUE(runUntilUpdatesChecked());
    gQvSetup.shutdown();
    start({}, "QvSetup-Demo", demoServerList());
    EXPECT_TRUE(gQvSetup.recovered.empty()) << "said once";
}

// Cancel during the download ends the job at once and changes nothing; the download goes on and fills
// the cache for the next install.
TEST_F(RowJobTest, CancelDuringTheDownloadEndsTheJobAtOnce) {
    resetToUserFiles();
    const tTree before = treeOf(max());
    cVersion& version = *product_->versions[1];
    fs::remove(fs::u8path(downloadCachePath(version.filename.buffer).buffer));
    product_->selectVersion(1);
    product_->install(row_, true);
    ASSERT_TRUE(row_->busy());
    ASSERT_EQ(row_->job->step(), eJobStep::kFetching);
    product_->cancel(row_);
    EXPECT_FALSE(row_->busy());
    EXPECT_EQ(row_->failure, kPluginFailCancelled);
    EXPECT_EQ(row_->state, kPluginIdle);
    ASSERT_TRUE(runUntil([&] { return !isCacheDownloadRunning(version.filename.buffer); }));
    EXPECT_TRUE(fs::exists(fs::u8path(downloadCachePath(version.filename.buffer).buffer)));
    EXPECT_EQ(treeOf(max()), before);
    EXPECT_EQ(recordSays(), "");
}

} // namespace
