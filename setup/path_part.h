#pragma once

// Names from a server reply that become parts of paths on this machine (a plug-in row's name in its
// record folder, a package's file name in the download cache) must stay single parts: nothing a
// server sends may reach outside the folder it is joined to.

// True when name is one path part: not empty, not "." or "..", without a separator, a drive prefix
// (a ':' anywhere) or a control byte.
[[nodiscard]] bool isSinglePathPart(const char* name);

// True when path is relative and stays inside the folder it is joined to: '/'-separated parts (a
// trailing '/' names a folder), none of them empty, "." or "..", and no drive, backslash or control
// byte.
[[nodiscard]] bool isRelativePathInside(const char* path);
