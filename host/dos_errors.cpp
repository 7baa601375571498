/*
 * Folds the many host error numbers into a few DOS codes with one switch; a number without a case,
 * zero included, becomes access denied, so a call makes sense only after a failure.
 */
#include "host/dos_errors.h"

#include <cerrno>

namespace platform {

int DosErrorOf(int host_errno) {
    switch (host_errno) {
        case ENOENT: return kDosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kDosPathNotFound;
        case EMFILE:
        case ENFILE: return kDosTooManyOpenFiles;
        case EBADF: return kDosInvalidHandle;
        case EIO:
        case EPIPE: return kDosWriteFault;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG: return kDosDiskFull;
        default: return kDosAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, EEXIST, ... and the rest
    }
}

}  // namespace platform
