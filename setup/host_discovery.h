#pragma once

#include "core/string/string.h"

// Finding the host application a plug-in row stands for. Stateless: reads the machine-wide keys, the
// program-files root, the user's roaming folder and the file system through cUtil on every call, so
// any thread may call; the caller owns the texts it passes.

// Where one host version is, for a plug-in row: platform "3dsmax", "sketchup" or "blender" (exact
// case), the row's name and exec. entry may already hold a path (from the install record or the
// user's folder choice), which is then taken as it is. True when the host is found; entry and
// location then use '/' separators.
[[nodiscard]] bool discoverHost(const char* platform, const char* name, const char* exec, cString& entry,
                                cString& location);

// The folder choice: the executable exec names inside folder, else its bare file name there; "" when
// neither exists.
[[nodiscard]] cString executableInFolder(const char* folder, const char* exec);
