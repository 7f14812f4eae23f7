/*
 * Checks, outside Windows, that cUtil takes machine keys from the JSON file named by
 * QVSETUP_REGISTRY and the program folder from QVSETUP_PROGRAM_FILES, each variable being held by
 * a cScopedEnv while it is read.
 */
#include "core/util/util.h"

#include "support/env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

#if !defined(_WIN32)

void writeText(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before cUtil reads it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(UtilMachineTest, KeyStoreFile) {
    cTempDir dir;
    const std::string store = dir.file("keys.json");
    // The raw string leaves both backslashes to the JSON parser, which turns each pair into one,
    // so the stored keys equal the C++ literals in the cases.
    writeText(store, R"({"SOFTWARE\\Vendor\\App": {"": "default", "Location": "/apps/x/", "Count": 3,
                         "List": ["a"], "Empty": ""},
                         "SOFTWARE\\Other": "not an object"})");
    const cScopedEnv env("QVSETUP_REGISTRY", store.c_str());
    struct sCase {
        const char* key;
        const char* name;
        const char* expected;
    };
    // Only a text value under the exact key comes back; a number, a list, a parent key or a key
    // that holds no object reads as empty, like a missing name.
    const sCase cases[] = {
        {"SOFTWARE\\Vendor\\App", "Location", "/apps/x/"},
        {"SOFTWARE\\Vendor\\App", "", "default"},
        {"SOFTWARE\\Vendor\\App", "Missing", ""},
        {"SOFTWARE\\Vendor\\App", "Count", ""},
        {"SOFTWARE\\Vendor\\App", "List", ""},
        {"SOFTWARE\\Vendor\\App", "Empty", ""},
        {"SOFTWARE\\Vendor", "Location", ""},
        {"SOFTWARE\\Other", "", ""},
        {"SOFTWARE\\Missing", "", ""},
    };
    for (const sCase& c : cases)
        EXPECT_STREQ(cUtil::readMachineKeyU8(c.key, c.name).buffer, c.expected) << c.key << " / " << c.name;
}

TEST(UtilMachineTest, NoKeyStoreMeansNoKeys) {
    cTempDir dir;
    const std::string broken = dir.file("broken.json");
    // Both closing braces are missing, so the file does not parse, and the "x" before the break
    // must not be returned.
    writeText(broken, R"({"SOFTWARE\\Vendor\\App": {"": "x")");
    for (const std::string& path : {std::string(), dir.file("missing.json"), broken}) {
        const cScopedEnv env("QVSETUP_REGISTRY", path.empty() ? nullptr : path.c_str());
        EXPECT_STREQ(cUtil::readMachineKeyU8("SOFTWARE\\Vendor\\App", "").buffer, "") << path;
    }
}

TEST(UtilMachineTest, ProgramFilesRoot) {
    {
        const cScopedEnv env("QVSETUP_PROGRAM_FILES", "/srv/programs");
        EXPECT_STREQ(cUtil::getProgramFilesPathU8().buffer, "/srv/programs");
    }
    const cScopedEnv unset("QVSETUP_PROGRAM_FILES", nullptr);
    EXPECT_STREQ(cUtil::getProgramFilesPathU8().buffer, "/opt");
}

#endif

} // namespace
