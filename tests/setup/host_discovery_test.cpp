#include "setup/host_discovery.h"

#include "support/env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A machine with a key store, a program-files root and a roaming folder inside one temp folder.
class HostDiscoveryTest : public testing::Test {
protected:
    // Creates a (fake host executable) file under the temp folder and returns its path.
    std::string touch(const std::string& relative) {
        const std::string path = dir_.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "host";
        return path;
    }
    void writeKeys(const std::string& json) { std::ofstream(keys_) << json; }
    std::string path(const std::string& relative) const { return dir_.file(relative); }

    cTempDir dir_;
    const std::string keys_ = dir_.file("keys.json");
    const std::string programs_ = dir_.file("programs");
    const std::string config_ = dir_.file("config");
    cScopedEnv registry_{"QVSETUP_REGISTRY", keys_.c_str()};
    cScopedEnv programFiles_{"QVSETUP_PROGRAM_FILES", programs_.c_str()};
    cScopedEnv roaming_{"XDG_CONFIG_HOME", config_.c_str()};
    // An empty PATH folder, so that no Blender of the machine takes part.
    const std::string bin_ = dir_.file("bin");
    cScopedEnv path_{"PATH", bin_.c_str()};
};

struct sFound {
    bool found;
    std::string entry;
    std::string location;
};

sFound discover(const char* platform, const char* name, const char* exec, const char* entry = "") {
    cString foundEntry(entry);
    cString location("unchanged");
    const bool found = discoverHost(platform, name, exec, foundEntry, location);
    return {found, foundEntry.buffer, location.buffer};
}

TEST_F(HostDiscoveryTest, MaxIsFoundThroughTheKeyOfItsYear) {
    const std::string exe = touch("Apps/Max/3dsmax.exe");
    touch("programs/Autodesk/3ds Max 2025/3dsmax.exe");
    writeKeys(R"({"SOFTWARE\\Autodesk\\3dsMax\\27.0": {"Location": ")" + path("Apps/Max/") + R"("},
                  "SOFTWARE\\Autodesk\\3dsMax\\26.0": {"Location": "/nowhere/"}})");
    const sFound found = discover("3dsmax", "3ds Max 2025", "3dsmax.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, exe);
    EXPECT_EQ(found.location, path("Apps/Max"));

    // The key names a folder without the executable: the default path decides.
    const sFound fallback = discover("3dsmax", "3ds Max 2024", "3dsmax.exe");
    EXPECT_FALSE(fallback.found) << fallback.entry;
    touch("programs/Autodesk/3ds Max 2024/3dsmax.exe");
    EXPECT_EQ(discover("3dsmax", "3ds Max 2024", "3dsmax.exe").location,
              path("programs/Autodesk/3ds Max 2024"));
}

TEST_F(HostDiscoveryTest, AnExeIsAlsoFoundWithoutItsExtension) {
    writeKeys(R"({"SOFTWARE\\Autodesk\\3dsMax\\27.0": {"Location": ")" + path("Max/") + R"("}})");
    const std::string exe = touch("Max/3dsmax");
    EXPECT_EQ(discover("3dsmax", "3ds Max 2025", "3dsmax.exe").entry, exe);
    // A folder of that name is no executable.
    std::filesystem::create_directories(path("programs/SketchUp/SketchUp 2023/SketchUp"));
    EXPECT_FALSE(discover("sketchup", "SketchUp 2023", "SketchUp.exe").found);
}

TEST_F(HostDiscoveryTest, SketchUpPluginsLieInTheRoamingFolder) {
    const std::string exe = touch("programs/SketchUp/SketchUp 2023/SketchUp.exe");
    const sFound found = discover("sketchup", "SketchUp 2023", "SketchUp.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, exe);
    EXPECT_EQ(found.location, config_ + "/SketchUp/SketchUp 2023/SketchUp/Plugins");

    // The install location key's default value comes before the default path.
    const std::string keyed = touch("Su24/SketchUp.exe");
    writeKeys(R"({"SOFTWARE\\SketchUp\\SketchUp 2024\\InstallLocation": {"": ")" + path("Su24/") + R"("}})");
    EXPECT_EQ(discover("sketchup", "SketchUp 2024", "SketchUp.exe").entry, keyed);
}

TEST_F(HostDiscoveryTest, BlenderNeverReadsTheKeyStore) {
    touch("Keyed/blender.exe");
    writeKeys(R"({"SOFTWARE\\Blender Foundation\\Blender 4.2": {"": ")" + path("Keyed/") +
              R"(", "Location": ")" + path("Keyed/") + R"("}})");
    EXPECT_FALSE(discover("blender", "Blender 4.2", "blender.exe").found);

    const std::string exe = touch("programs/Blender Foundation/Blender 4.2/blender");
    const sFound found = discover("blender", "Blender 4.2", "blender.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, exe);
    EXPECT_EQ(found.location, config_ + "/blender/4.2/scripts/addons");
}

TEST_F(HostDiscoveryTest, ALinuxBlenderOnPathCountsForItsVersion) {
    // A distribution build, reached through a link, that tells its version when asked.
    const std::string blender = touch("usr/bin/blender");
    std::ofstream(blender) << "#!/bin/sh\n[ \"$1\" = --version ] && printf 'Blender 3.4.1\\nbuild date\\n'\n";
    std::filesystem::permissions(blender, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(bin_);
    std::filesystem::create_symlink(blender, bin_ + "/blender");

    const sFound found = discover("blender", "Blender 3.4", "blender.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, std::filesystem::canonical(blender).string());
    EXPECT_EQ(found.location, config_ + "/blender/3.4/scripts/addons");
    EXPECT_FALSE(discover("blender", "Blender 4.2", "blender.exe").found);
    EXPECT_FALSE(discover("blender", "Blender 3", "blender.exe").found);

    // An archive build keeps its version folder beside the executable.
    std::filesystem::create_directories(path("usr/bin/4.2"));
    EXPECT_TRUE(discover("blender", "Blender 4.2", "blender.exe").found);
    EXPECT_FALSE(discover("sketchup", "SketchUp 4.2", "blender.exe").found)
        << "only Blender rows look on PATH";
}

TEST_F(HostDiscoveryTest, AnEntryGivenIsTakenAsItIs) {
    EXPECT_EQ(discover("3dsmax", "3ds Max 2025", "3dsmax.exe", "C:\\Apps\\Max\\3dsmax.exe").location,
              "C:/Apps/Max");
    const sFound found = discover("sketchup", "SketchUp 2023", "SketchUp.exe", "/gone/SketchUp.exe");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry, "/gone/SketchUp.exe");
    EXPECT_EQ(found.location, config_ + "/SketchUp/SketchUp 2023/SketchUp/Plugins");
}

// Each row would find a file if the platform were matched loosely or a name reached out of its folder.
TEST_F(HostDiscoveryTest, RowsThatFindNothing) {
    touch("programs/SketchUp/SketchUp 2023/SketchUp.exe");
    touch("programs/SketchUp.exe");
    touch("programs/evil.exe");
    touch("programs/Blender Foundation/Blender ../blender.exe");
    touch("programs/Blender Foundation/Blender/blender.exe");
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
        EXPECT_EQ(found.location, "unchanged");
    }
}

TEST_F(HostDiscoveryTest, FolderChoice) {
    const std::string nested = touch("a/bin/app.exe");
    const std::string bare = touch("b/app.exe");
    const std::string noExtension = touch("c/app");
    EXPECT_STREQ(executableInFolder(path("a").c_str(), "bin/app.exe").buffer, nested.c_str());
    EXPECT_STREQ(executableInFolder(path("b").c_str(), "bin\\app.exe").buffer, bare.c_str());
    EXPECT_STREQ(executableInFolder(path("c").c_str(), "app.exe").buffer, noExtension.c_str());
    EXPECT_STREQ(executableInFolder(path("d").c_str(), "app.exe").buffer, "");
    EXPECT_STREQ(executableInFolder(path("a/bin").c_str(), "../bin/app.exe").buffer, "");
    EXPECT_STREQ(executableInFolder("", "app.exe").buffer, "");
}

} // namespace
