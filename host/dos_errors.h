// Host error numbers turned into the DOS error codes the program reports.
#pragma once

namespace platform {

// DOS error codes of the file layer.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosWriteFault = 29;
inline constexpr int kDosDiskFull = 101;     // run-time error: a disk write stored fewer bytes
inline constexpr int kDosFileNotOpen = 103;  // run-time error: close of a file that is not open
inline constexpr int kDosNotOpenForOutput = 105;

// The DOS code for the host error `host_errno` met while creating, writing or closing a file:
//   ENOENT                                    2  file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP              3  path not found
//   EMFILE, ENFILE                            4  too many open files
//   EACCES, EPERM, EROFS, EISDIR, EEXIST,
//   ETXTBSY, ENXIO, ENODEV                    5  access denied
//   EBADF                                     6  invalid handle
//   EIO, EPIPE                               29  write fault
//   ENOSPC, EDQUOT, EFBIG                   101  disk full
//   anything else                             5  access denied
int DosErrorOf(int host_errno);

}  // namespace platform
