#include "setup/version.h"

#include "setup/path_part.h"

bool cVersion::loadFromTable(const cTable& entry) {
    version = entry.getString("version", "");
    filename = entry.getString("filename", "");
    url = entry.getString("url", "");
    logname2 = entry.getString("logname2", "");
    logurl2 = entry.getString("logurl2", "");
    sha256 = entry.getString("sha256", "");
    return isSinglePathPart(filename.buffer) && (logname2.length == 0 || isSinglePathPart(logname2.buffer));
}
