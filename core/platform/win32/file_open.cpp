#include "core/platform/file_open.h"

#include "core/util/util.h"

#include <share.h>
#include <wchar.h>

namespace qv::platform {

std::FILE* openFile(const char* path, const char* mode, bool utf8) {
    if (!path || !mode)
        return nullptr;
    if (!utf8)
        return _fsopen(path, mode, _SH_DENYNO);
    const cUnicodeString widePath = cUtil::utf8ToUnicode(path);
    const cUnicodeString wideMode = cUtil::utf8ToUnicode(mode);
    return _wfsopen(widePath.buffer, wideMode.buffer, _SH_DENYNO);
}

} // namespace qv::platform
