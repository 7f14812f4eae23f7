#pragma once

#include "core/string/string.h"

#include <vector>

class cTable;

// What a package's "package.json" places for one plug-in row. Plain data and a free function; any
// thread.

// One file the package lists for a row: the archive entry it comes from, and where it goes relative to
// the row's plug-in folder ('/' separators).
struct sPackageFile {
    cString source;
    cString destination;
};

// The files manifest lists for the row named rowName: the "files" of the first entry of "packages"
// with that name, in order. False, with why, when it lists none, when a destination is not a relative
// path inside the plug-in folder or names a folder, or when a destination is listed twice: such a
// package is refused before anything of it is unpacked.
[[nodiscard]] bool listPackageFiles(const cTable& manifest, const char* rowName,
                                    std::vector<sPackageFile>& files, cString& why);
