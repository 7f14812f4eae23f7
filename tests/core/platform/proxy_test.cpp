// The system's proxy setting as the HTTP client reads it. Only Windows has one of its own (the user's
// Internet settings); elsewhere the environment is the setting and libcurl reads it.

#include "core/platform/proxy.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kConnections =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* kValue = L"DefaultConnectionSettings";

// The user's connection settings as the Internet Options dialog writes them: a header (magic 0x46, a
// counter, the flags), then the proxy list, the bypass list and the PAC address, each a length and
// its bytes.
std::vector<uint8_t> connectionSettings(uint32_t flags, const std::string& proxy, const std::string& bypass) {
    std::vector<uint8_t> blob;
    const auto word = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto text = [&](const std::string& value) {
        word(static_cast<uint32_t>(value.size()));
        blob.insert(blob.end(), value.begin(), value.end());
    };
    word(0x46);
    word(1);
    word(flags);
    text(proxy);
    text(bypass);
    text("");
    for (int i = 0; i < 8; ++i)
        word(0);
    return blob;
}

// Puts the user's setting in place for the test and takes it away after.
class cUserProxySetting {
public:
    explicit cUserProxySetting(const std::vector<uint8_t>& blob) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                            nullptr) == ERROR_SUCCESS)
            ok_ = RegSetValueExW(key_, kValue, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())) ==
                  ERROR_SUCCESS;
    }
    ~cUserProxySetting() {
        if (key_) {
            RegDeleteValueW(key_, kValue);
            RegCloseKey(key_);
        }
    }
    cUserProxySetting(const cUserProxySetting&) = delete;
    cUserProxySetting& operator=(const cUserProxySetting&) = delete;
    bool ok() const { return ok_; }

private:
    HKEY key_ = nullptr;
    bool ok_ = false;
};

TEST(SystemProxyTest, TheUsersStaticProxyAndItsBypassListAreRead) {
    constexpr uint32_t kDirect = 1;
    constexpr uint32_t kNamedProxy = 2;
    cUserProxySetting setting(connectionSettings(
        kDirect | kNamedProxy, "http=127.0.0.1:3128;https=127.0.0.1:3129", "<local>;*.example.test"));
    ASSERT_TRUE(setting.ok());
    const struct {
        const char* url;
        const char* proxy;
    } cases[] = {
        {"https://api.vendor.test/assets/product", "http://127.0.0.1:3129"},
        {"http://files.vendor.test/packages/a.zip", "http://127.0.0.1:3128"},
        {"https://intranet/packages/a.zip", ""}, // <local>: a name without a dot
        {"https://mirror.example.test/a.zip", ""},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> proxy = qv::platform::systemProxyFor(c.url);
        ASSERT_TRUE(proxy.has_value()) << c.url;
        EXPECT_EQ(*proxy, c.proxy) << c.url;
    }
}

} // namespace
#endif
