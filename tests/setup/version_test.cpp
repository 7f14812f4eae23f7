#include "setup/version.h"

#include "core/base/owner.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTest, ReadsTheEntryAndRefusesCacheNamesThatLeaveTheCache) {
    struct Case {
        const char* what;
        const char* json;
        bool usable;
    };
    const Case cases[] = {
        {"a whole entry",
         R"({"version":"1.2","filename":"tessel-1.2.zip","url":"https://h/p.zip","logname2":"tessel-1.2.log",
             "logurl2":"https://h/l.log","sha256":"ab12"})",
         true},
        {"no log", R"({"version":"1.2","filename":"tessel-1.2.zip","url":"https://h/p.zip"})", true},
        {"no package name", R"({"version":"1.2","url":"https://h/p.zip"})", false},
        {"a package name with a folder", R"({"version":"1.2","filename":"../../evil.zip"})", false},
        {"a log name with a folder", R"({"version":"1.2","filename":"p.zip","logname2":"a/b.log"})", false},
        {"a package name with a drive", R"({"version":"1.2","filename":"C:evil.zip"})", false},
    };
    for (const Case& c : cases) {
        cOwner<cTable> entry(createTable());
        ASSERT_TRUE(entry->fromJson(c.json)) << c.what;
        cVersion version;
        EXPECT_EQ(version.loadFromTable(*entry), c.usable) << c.what;
        EXPECT_STREQ(version.version.buffer, "1.2") << c.what;
    }
    cOwner<cTable> entry(createTable());
    ASSERT_TRUE(entry->fromJson(cases[0].json));
    cVersion version;
    ASSERT_TRUE(version.loadFromTable(*entry));
    EXPECT_STREQ(version.filename.buffer, "tessel-1.2.zip");
    EXPECT_STREQ(version.url.buffer, "https://h/p.zip");
    EXPECT_STREQ(version.logname2.buffer, "tessel-1.2.log");
    EXPECT_STREQ(version.logurl2.buffer, "https://h/l.log");
    EXPECT_STREQ(version.sha256.buffer, "ab12");
}

} // namespace
