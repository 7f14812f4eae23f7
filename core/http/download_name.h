#pragma once

// Internal to qvcore: the file name of a download.

#include <string>

namespace qv::http {

// The name a Content-Disposition value gives (its filename parameter, a token or a quoted string), else the
// last segment of the url before any query, percent-decoded. Only ever a name: whatever a server or an
// address says, nothing of it can name a folder or climb out of one. The last component after any separator
// is kept; ".", ".." and names with control bytes give "".
[[nodiscard]] std::string downloadFileName(const std::string& disposition, const char* url);

} // namespace qv::http
