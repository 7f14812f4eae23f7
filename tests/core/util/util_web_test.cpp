#include "core/util/util.h"

#include "support/env.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

TEST(UtilWebTest, UrlSplitting) {
    EXPECT_TRUE(cUtil::isUrl("HTTP://x"));
    EXPECT_TRUE(cUtil::isUrl("https://x"));
    EXPECT_FALSE(cUtil::isUrl("ftp://x"));
    EXPECT_FALSE(cUtil::isUrl(nullptr));

    cString scheme, host, path("untouched");
    int port = 0;
    cUtil::parseUrl("https://server:8443/api/servers?x=1", &scheme, &host, &port, &path);
    EXPECT_STREQ(scheme.buffer, "https");
    EXPECT_STREQ(host.buffer, "server");
    EXPECT_EQ(port, 8443);
    EXPECT_STREQ(path.buffer, "/api/servers?x=1");

    path = "untouched";
    cUtil::parseUrl("server", &scheme, &host, &port, &path);
    EXPECT_STREQ(scheme.buffer, "http");
    EXPECT_STREQ(host.buffer, "server");
    EXPECT_EQ(port, 80);
    EXPECT_STREQ(path.buffer, "untouched") << "no path: the output is left alone";

    cUtil::parseUrl("HTTPS://h/p", nullptr, &host, &port, nullptr);
    EXPECT_EQ(port, 443) << "the scheme compares without case";
}

TEST(UtilWebTest, PercentEncoding) {
    EXPECT_STREQ(cUtil::encodeUriComponent("a b/c").buffer, "a%20b%2Fc");
    EXPECT_STREQ(cUtil::encodeUri("a b/c").buffer, "a%20b/c");
    EXPECT_STREQ(cUtil::encodeUriComponent("\xE4-_.!~*'()").buffer, "%E4-_.!~*'()");
    EXPECT_STREQ(cUtil::encodeUri(";/?:@&=+$,#").buffer, ";/?:@&=+$,#");

    struct Case {
        std::string text;
        std::string decoded;
    };
    const Case cases[] = {
        {"a%20b", "a b"}, {"100%25", "100%"}, {"100%", "100"},
        {"%zz", "S"},     {"a%2", "a"},       {"%!x", "%!x"},
        {"%g!", "%g!"},   {"a+b", "a+b"},     {std::string("a\0%41", 5), std::string("a\0A", 3)},
    };
    for (const Case& c : cases) {
        const cString decoded = cUtil::decodeUri(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(std::string(decoded.buffer, static_cast<size_t>(decoded.length)), c.decoded) << c.text;
    }
    EXPECT_STREQ(cUtil::decodeUri("%41%42tail", 3).buffer, "A") << "exactly n bytes are read";
}

TEST(UtilWebTest, Times) {
    EXPECT_EQ(cUtil::stringToTime("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_EQ(cUtil::stringToTime("1994-11-06T08:49:37.000Z"), 784111777);
    EXPECT_EQ(cUtil::stringToTime("1994-11-06T08:49:37Z"), 784111777);
#if !defined(_WIN32)
    cScopedEnv zone("TZ", "UTC");
    EXPECT_EQ(cUtil::stringToTime("1994-11-06 08:49:37"), 784111777);
    EXPECT_EQ(cUtil::stringToTime("1994-11-06"), 784080000) << "the time of day is optional";
    EXPECT_STREQ(cUtil::getTimeString(784111777, "%Y-%m-%d %H:%M:%S", 64).buffer, "1994-11-06 08:49:37");
    EXPECT_STREQ(cUtil::getTimeString(784111777, "%Y-%m-%d %H:%M:%S", 8).buffer, "") << "too small a buffer";
    cScopedEnv eastern("TZ", "UTC-8");
    EXPECT_EQ(cUtil::stringToTime("1994-11-06 16:49:37"), 784111777) << "the local form is local time";
#endif
}

#if !defined(_WIN32)
TEST(UtilWebTest, LocaleFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", "zh-CN"}, {nullptr, "de_AT@euro", "zh_CN.UTF-8", "de-AT"},
        {"C", "de_AT", "zh_CN", "en-US"},           {nullptr, nullptr, "POSIX", "en-US"},
        {nullptr, nullptr, nullptr, "en-US"},
    };
    for (const Case& c : cases) {
        cScopedEnv all("LC_ALL", c.all);
        cScopedEnv messages("LC_MESSAGES", c.messages);
        cScopedEnv lang("LANG", c.lang);
        EXPECT_STREQ(cUtil::getLocaleU8().buffer, c.expected) << (c.lang ? c.lang : "-");
    }
}
#endif

TEST(UtilWebTest, GuidsAndAdapters) {
    const cString lower = cUtil::generateGuid(false);
    const cString upper = cUtil::generateGuid(true);
    ASSERT_EQ(lower.length, 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(lower.buffer[i])) &&
                    !std::isupper(lower.buffer[i]));
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(upper.buffer[i])) &&
                    !std::islower(upper.buffer[i]));
    }
    EXPECT_NE(std::string(lower.buffer), std::string(cUtil::generateGuid(false).buffer));
    EXPECT_EQ(lower.buffer[14], '4') << "a version-4 GUID, its version nibble in memory order";

    const cString mac = cUtil::getMac();
    EXPECT_EQ(mac.length, 12);
    unsigned char addresses[6 * 4];
    const int count = cUtil::getMacs(addresses, 4);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 4);
    EXPECT_EQ(cUtil::getMacs(addresses, 0), 0);
}

} // namespace

TEST(UtilWebTest, UrlsLoseTheirSecretsForLogs) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://agent:secret@files.example/p/a.zip?token=t#part", "https://files.example/p/a.zip"},
        {"https://files.example/p/a@2x.png", "https://files.example/p/a@2x.png"}, // '@' in the path stays
        {"http://user@host:8080", "http://host:8080"},
        {"https://host/a?b=c@d", "https://host/a"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(cUtil::urlWithoutSecrets(c.url).buffer, c.shown) << c.url;
}
