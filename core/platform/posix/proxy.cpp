#include "core/platform/proxy.h"

namespace qv::platform {

std::optional<std::string> systemProxyFor(const std::string&) {
    // The environment (http_proxy, https_proxy, no_proxy) is the setting here; libcurl reads it.
    return std::nullopt;
}

} // namespace qv::platform
