/*
 * Checks how discoverHost turns a platform, a row name and an executable name into a host's
 * executable and its plug-in folder, and how executableInFolder picks a file inside one folder. A
 * test first lays out files and key values on its test machine, then asks through the discover
 * helper, which copies both results into plain strings. The entry travels both ways: one given
 * beforehand is kept, and an empty one is searched for. The expected values differ by system,
 * because a host off Windows may have no .exe extension and Blender keeps its add-ons elsewhere.
 */
#include "setup/host_discovery.h"

#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

#if defined(_WIN32)
// Expected results below select on this constant, so one test body serves both systems.
constexpr bool kTriesWithoutExe = false;
#else
// Linux builds of a host have no extension: X.exe is also looked for as X.
constexpr bool kTriesWithoutExe = true;
#endif
// Blender's executable as each system's build names it.
const std::string kBlender = kTriesWithoutExe ? "blender" : "blender.exe";

class HostDiscoveryTest : public testing::Test {
protected:
    // A machine that could not be set up reports a fault, and the assertion then keeps the test's
    // body from running.
    void SetUp() override { ASSERT_EQ(machine_.fault(), ""); }

    // Creates a (fake host executable) file and returns its path as the engine gives it.
    static std::string touch(const std::string& path) { return slashed(cTestMachine::touch(path)); }
    // A failed assertion in a helper leaves only the helper: the test goes on but counts as
    // failed, with the machine's fault in the message.
    void setKey(const std::string& key, const std::string& valueName, const std::string& value) {
        ASSERT_TRUE(machine_.setKey(key, valueName, value)) << machine_.fault();
    }
    std::string path(const std::string& relative) const { return machine_.scratch(relative); }
    // Where Blender looks for add-ons of that version.
    std::string blenderAddons(const std::string& version) const {
#if defined(_WIN32)
        return slashed(machine_.roaming("Blender Foundation/Blender/" + version + "/scripts/addons"));
#else
        return machine_.roaming("blender/" + version + "/scripts/addons");
#endif
    }
    // The row's full name is itself a folder: SketchUp 2023 gives SketchUp/SketchUp
    // 2023/SketchUp/Plugins under the roaming folder.
    std::string sketchUpPlugins(const std::string& name) const {
        return slashed(machine_.roaming("SketchUp/" + name + "/SketchUp/Plugins"));
    }

    cTestMachine machine_;
};

struct sFound {
    bool found;
    std::string entry;
    std::string location;
};

// Starts the location at a marker text, so a test can tell a location that was written from one
// left alone.
sFound discover(const char* platform, const char* name, const char* exec, const char* entry = "") {
    cString foundEntry(entry);
    cString location("unchanged");
    const bool found = discoverHost(platform, name, exec, foundEntry, location);
    return {found, foundEntry.buffer, location.buffer};
}

TEST_F(HostDiscoveryTest, MaxIsFoundThroughTheKeyOfItsYear) {
    const std::string exe = touch(path("Apps/Max/3dsmax.exe"));
    // The executable now lies in both places, so the result shows that the key wins over the
    // default path.
    touch(machine_.programs("Autodesk/3ds Max 2025/3dsmax.exe"));
    // The key's number is the year less 1998: 2025 reads 27.0 and 2024 reads 26.0.
    setKey("SOFTWARE\\Autodesk\\3dsMax\\27.0", "Location", path("Apps/Max/"));
    setKey("SOFTWARE\\Autodesk\\3dsMax\\26.0", "Location", "/nowhere/");
    const sFound found = discover("3dsmax", "3ds Max 2025", "3dsmax.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, exe);
    // The key's value ends in a slash, but the location comes back without it.
    EXPECT_EQ(found.location, slashed(path("Apps/Max")));

    // The key names a folder without the executable: the default path decides.
    const sFound fallback = discover("3dsmax", "3ds Max 2024", "3dsmax.exe");
    // Nothing is at the 2024 default path yet, so the first question fails; the same question
    // succeeds once the file is there.
    EXPECT_FALSE(fallback.found) << fallback.entry;
    touch(machine_.programs("Autodesk/3ds Max 2024/3dsmax.exe"));
    EXPECT_EQ(discover("3dsmax", "3ds Max 2024", "3dsmax.exe").location,
              slashed(machine_.programs("Autodesk/3ds Max 2024")));
}

TEST_F(HostDiscoveryTest, AnExeIsAlsoFoundWithoutItsExtensionOffWindows) {
    setKey("SOFTWARE\\Autodesk\\3dsMax\\27.0", "Location", path("Max/"));
    // Just the name without .exe exists, so on Windows the entry has to stay empty.
    const std::string exe = touch(path("Max/3dsmax"));
    EXPECT_EQ(discover("3dsmax", "3ds Max 2025", "3dsmax.exe").entry, kTriesWithoutExe ? exe : "");
    // A folder of that name is no executable.
    std::filesystem::create_directories(
        std::filesystem::u8path(machine_.programs("SketchUp/SketchUp 2023/SketchUp")));
    EXPECT_FALSE(discover("sketchup", "SketchUp 2023", "SketchUp.exe").found);
}

TEST_F(HostDiscoveryTest, SketchUpPluginsLieInTheRoamingFolder) {
    const std::string exe = touch(machine_.programs("SketchUp/SketchUp 2023/SketchUp.exe"));
    const sFound found = discover("sketchup", "SketchUp 2023", "SketchUp.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, exe);
    EXPECT_EQ(found.location, sketchUpPlugins("SketchUp 2023"));

    // The install location key's default value comes before the default path.
    const std::string keyed = touch(path("Su24/SketchUp.exe"));
    // The empty value name addresses the key's default value, where 3ds Max uses a value named
    // Location.
    setKey("SOFTWARE\\SketchUp\\SketchUp 2024\\InstallLocation", "", path("Su24/"));
    EXPECT_EQ(discover("sketchup", "SketchUp 2024", "SketchUp.exe").entry, keyed);
}

TEST_F(HostDiscoveryTest, BlenderNeverReadsTheKeyStore) {
    // The executable lies where both key values point, so a lookup that read either of them would
    // find it and fail the test.
    touch(path("Keyed/blender.exe"));
    setKey("SOFTWARE\\Blender Foundation\\Blender 4.2", "", path("Keyed/"));
    setKey("SOFTWARE\\Blender Foundation\\Blender 4.2", "Location", path("Keyed/"));
    EXPECT_FALSE(discover("blender", "Blender 4.2", "blender.exe").found);

    // The row asks for blender.exe on both systems; off Windows the file is named blender and is
    // found by dropping the extension.
    const std::string exe = touch(machine_.programs("Blender Foundation/Blender 4.2/" + kBlender));
    const sFound found = discover("blender", "Blender 4.2", "blender.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, exe);
    EXPECT_EQ(found.location, blenderAddons("4.2"));
}

// Windows never looks for a host on PATH.
#if !defined(_WIN32)
TEST_F(HostDiscoveryTest, ALinuxBlenderOnPathCountsForItsVersion) {
    // A distribution build, reached through a link, that tells its version when asked.
    const std::string blender = touch(path("usr/bin/blender"));
    const std::string bin = machine_.pathFolder();
    // The script answers only when its first argument is --version. The stream is a temporary that
    // closes at the end of the statement, since Linux refuses to run a file still open for
    // writing.
    std::ofstream(blender) << "#!/bin/sh\n[ \"$1\" = --version ] && printf 'Blender 3.4.1\\nbuild date\\n'\n";
    std::filesystem::permissions(blender, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(blender, bin + "/blender");

    const sFound found = discover("blender", "Blender 3.4", "blender.exe");
    EXPECT_TRUE(found.found);
    // The entry is the file behind the link, not the link in the PATH folder.
    EXPECT_EQ(found.entry, std::filesystem::canonical(blender).string());
    EXPECT_EQ(found.location, blenderAddons("3.4"));
    // The script's 3.4.1 counts for the row 3.4 alone: 4.2 is another version, and a bare 3 is not
    // enough to match.
    EXPECT_FALSE(discover("blender", "Blender 4.2", "blender.exe").found);
    EXPECT_FALSE(discover("blender", "Blender 3", "blender.exe").found);

    // An archive build keeps its version folder beside the executable.
    std::filesystem::create_directories(path("usr/bin/4.2"));
    // The script still says 3.4.1, so it is the folder 4.2 beside the resolved executable that
    // makes this row count.
    EXPECT_TRUE(discover("blender", "Blender 4.2", "blender.exe").found);
    EXPECT_FALSE(discover("sketchup", "SketchUp 4.2", "blender.exe").found)
        << "only Blender rows look on PATH";
}
#endif

TEST_F(HostDiscoveryTest, AnEntryGivenIsTakenAsItIs) {
    // No such file exists: the location is simply the given entry's folder, with its backslashes
    // turned into slashes.
    EXPECT_EQ(discover("3dsmax", "3ds Max 2025", "3dsmax.exe", "C:\\Apps\\Max\\3dsmax.exe").location,
              "C:/Apps/Max");
    const sFound found = discover("sketchup", "SketchUp 2023", "SketchUp.exe", "/gone/SketchUp.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, "/gone/SketchUp.exe");
    // For SketchUp the location comes from the row name, not from the folder of the entry.
    EXPECT_EQ(found.location, sketchUpPlugins("SketchUp 2023"));
}

// Each row would find a file if the platform were matched loosely or a name reached out of its folder.
TEST_F(HostDiscoveryTest, RowsThatFindNothing) {
    // These files are the bait. With the name "..", SketchUp/../SketchUp.exe would reach
    // SketchUp.exe, and the executable ../../evil.exe would climb from SketchUp/SketchUp 2023 to
    // evil.exe.
    for (const char* file :
         {"SketchUp/SketchUp 2023/SketchUp.exe", "SketchUp.exe", "evil.exe",
          "Blender Foundation/Blender ../blender.exe", "Blender Foundation/Blender/blender.exe"})
        touch(machine_.programs(file));
    struct sCase {
        const char* platform;
        const char* name;
        const char* exec;
    };
    const sCase cases[] = {
        {"SketchUp", "SketchUp 2023", "SketchUp.exe"},
        {"sketchup ", "SketchUp 2023", "SketchUp.exe"},
        {"maya", "SketchUp 2023", "SketchUp.exe"},
        {"sketchup", "..", "SketchUp.exe"},
        {"sketchup", "../SketchUp/SketchUp 2023", "SketchUp.exe"},
        {"sketchup", "SketchUp\\..\\..", "SketchUp.exe"},
        {"sketchup", "C:SketchUp 2023", "SketchUp.exe"},
        {"sketchup", "SketchUp\x01 2023", "SketchUp.exe"},
        {"sketchup", "", "SketchUp.exe"},
        {"sketchup", "SketchUp 2023", "../../evil.exe"},
        {"sketchup", "SketchUp 2023", ""},
        {"blender", "Blender ..", "blender.exe"},
        {"blender", "Blender", "blender.exe"},
        {"3dsmax", "3ds Max 2025", "3dsmax.exe"},
    };
    for (const sCase& c : cases) {
        const sFound found = discover(c.platform, c.name, c.exec);
        EXPECT_FALSE(found.found) << c.platform << " / " << c.name << " / " << c.exec;
        EXPECT_EQ(found.entry, "");
        // A failed search leaves the caller's location as it was.
        EXPECT_EQ(found.location, "unchanged");
    }
}

TEST_F(HostDiscoveryTest, FolderChoice) {
    const std::string nested = touch(path("a/bin/app.exe"));
    const std::string bare = touch(path("b/app.exe"));
    const std::string noExtension = touch(path("c/app"));
    EXPECT_STREQ(executableInFolder(path("a").c_str(), "bin/app.exe").buffer, nested.c_str());
    // The folder b has no bin, so the file name alone is tried in b itself; a backslash separates
    // folders like a slash does.
    EXPECT_STREQ(executableInFolder(path("b").c_str(), "bin\\app.exe").buffer, bare.c_str());
    EXPECT_STREQ(executableInFolder(path("c").c_str(), "app.exe").buffer,
                 kTriesWithoutExe ? noExtension.c_str() : "");
    EXPECT_STREQ(executableInFolder(path("d").c_str(), "app.exe").buffer, "");
    // Both a/bin/../bin/app.exe and a/bin/app.exe lead to a real file, so the empty result shows
    // that a path with .. is refused outright.
    EXPECT_STREQ(executableInFolder(path("a/bin").c_str(), "../bin/app.exe").buffer, "");
    EXPECT_STREQ(executableInFolder("", "app.exe").buffer, "");
}

} // namespace
