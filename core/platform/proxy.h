#pragma once

// The system's proxy setting for one address, where the system has one of its own. Internal to qvcore.

#include <optional>
#include <string>

namespace qv::platform {

// The proxy the system's own setting names for url: "http://host:port", or "" to go direct (the
// address is on the bypass list, or the setting says no proxy). nullopt when the system has no setting
// of its own to ask, so the environment's (http_proxy and the like, read by libcurl) applies. Windows:
// the current user's WinHTTP configuration (automatic detection and a PAC script, evaluated by WinHTTP,
// else the static proxy and its bypass list), remembered per scheme and host for the process. POSIX:
// always nullopt. Any thread.
[[nodiscard]] std::optional<std::string> systemProxyFor(const std::string& url);

} // namespace qv::platform
