#include "setup/data_folder.h"

#include "core/util/util.h"

cString dataFolderPath(const char* name) {
    const char separator = cUtil::getPathSeparator();
    return cString::format("%s%cqelvo%cqelvo%c%s", cUtil::getRoamingPathU8(), separator, separator, separator,
                           name ? name : "");
}
