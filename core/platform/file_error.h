#pragma once

// Why a file call failed, in words a message can carry. The words are shared; reading the system's
// last error is implemented once per platform (posix/, win32/). Internal to qvcore. Safe to call from
// any thread: each thread reads its own last error.

#include <string>

namespace qv::platform {

// The causes a user can act on; Other carries the system's own wording.
enum class eFileError { None, InUse, AccessDenied, ReadOnly, DiskFull, Missing, Other };

struct sFileError {
    eFileError kind = eFileError::None;
    std::string text; // "in use by another program", "access denied", ...; empty for None
};

// The cause of the file call that has just failed on this thread, from the system's last error: errno,
// on Windows GetLastError(), which the C runtime's file calls leave in place as well. The next system
// call may overwrite it, so it is read right after the failed call, before anything cleans up.
[[nodiscard]] sFileError lastFileError();

// The cause kind in words, for a failure found without a system error (a check that refused a
// read-only file, say). Other has no words of its own and reads "failed".
[[nodiscard]] sFileError fileError(eFileError kind);

} // namespace qv::platform
