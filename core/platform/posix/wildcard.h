#pragma once

// File-name patterns as Windows reads them, for the POSIX listings. Internal.

namespace qv::platform {

// Whether name matches pattern: '*' stands for any run of characters (none included) and '?' for
// exactly one character (one UTF-8 sequence); every other byte, '[' and '\' included, stands for
// itself, compared exactly.
bool wildcardMatch(const char* pattern, const char* name);

} // namespace qv::platform
