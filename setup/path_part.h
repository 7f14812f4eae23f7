#pragma once

#include <string_view>

// Names from a server reply that become parts of paths on this machine (a plug-in row's name in its
// record folder, a package's file name in the download cache) must stay single parts: nothing a
// server sends may reach outside the folder it is joined to.

// True when name is one path part: not empty, not only dots and spaces ("." and "..", and the names
// Windows trims down to them), without a separator, a drive or stream colon, or a control byte; on
// Windows also not a device name ("CON", "nul.txt") nor ending in a dot or a space.
[[nodiscard]] bool isSinglePathPart(const char* name);
[[nodiscard]] bool isSinglePathPart(std::string_view name);

// True when path is relative and stays inside the folder it is joined to: '/'-separated parts (a
// trailing '/' names a folder), each of them a single path part as above.
[[nodiscard]] bool isRelativePathInside(const char* path);

// True when a '/'-separated entry of a record or a package names a folder: it ends with '/'.
[[nodiscard]] bool isFolderEntry(const char* path);
