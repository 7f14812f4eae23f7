/*
 * Gives each cause of a failed file call its fixed wording, without asking the system for an
 * error.
 */
#include "core/platform/file_error.h"

namespace qv::platform {

sFileError fileError(eFileError kind) {
    switch (kind) {
    case eFileError::None:
        return {};
    case eFileError::InUse:
        return {kind, "in use by another program"};
    case eFileError::AccessDenied:
        return {kind, "access denied"};
    case eFileError::ReadOnly:
        return {kind, "read-only"};
    case eFileError::DiskFull:
        return {kind, "the disk is full"};
    case eFileError::Missing:
        return {kind, "not found"};
    // Shares the ending below with values outside the enumeration, so those are reported as Other
    // too.
    case eFileError::Other:
        break;
    }
    return {eFileError::Other, "failed"};
}

} // namespace qv::platform
