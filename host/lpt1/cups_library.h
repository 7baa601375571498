// libcups, loaded the first time LPT1 is a CUPS destination. The program does not link it: the
// calendar screen starts and runs without it mapped, and a machine without libcups still prints
// to devices and files. The entry points keep the types of the libcups2-dev headers.
#pragma once

#include <cups/cups.h>

namespace platform::lpt1 {

struct CupsLibrary {
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsSetServer) cupsSetServer;
    decltype(&::ippPort) ippPort;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpSetTimeout) httpSetTimeout;
    decltype(&::httpClose) httpClose;
    decltype(&::cupsGetDests2) cupsGetDests2;
    decltype(&::cupsGetDest) cupsGetDest;
    decltype(&::cupsCopyDest) cupsCopyDest;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsGetOption) cupsGetOption;
    decltype(&::cupsAddOption) cupsAddOption;
    decltype(&::cupsFreeOptions) cupsFreeOptions;
    decltype(&::cupsCreateJob) cupsCreateJob;
    decltype(&::cupsStartDocument) cupsStartDocument;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::cupsGetResponse) cupsGetResponse;
    decltype(&::ippGetStatusCode) ippGetStatusCode;
    decltype(&::ippDelete) ippDelete;
    decltype(&::cupsCancelJob2) cupsCancelJob2;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2;
};

// Loads libcups by its soname and resolves every entry point into `cups`: false when it is not
// installed or lacks one of them. The library is never unloaded: libcups keeps per-thread data
// whose destructors must stay mapped until the process ends.
bool LoadCupsLibrary(CupsLibrary& cups);

}  // namespace platform::lpt1
