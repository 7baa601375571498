/*
 * Binds libcups at run time: opens the shared object, looks up entry points by name and stores
 * their addresses in the caller's CupsLibrary. The result is all or nothing, as one missing name
 * fails the load. CupsPrinter::load remembers a success and tries again after a failure.
 */
#include "host/lpt1/cups_library.h"

#include <dlfcn.h>

namespace platform::lpt1 {

namespace {

constexpr const char* kCupsSoname = "libcups.so.2";

// The cast takes its type from the field, and nothing checks it against the name string, so the
// two must agree.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(::dlsym(handle, name));
    return entry != nullptr;
}

// Stops at the first missing name. A field added to CupsLibrary needs its line here, or it stays
// null after a successful load.
bool ResolveAll(void* handle, CupsLibrary& cups) {
    return Resolve(handle, "cupsServer", cups.cupsServer) &&
           Resolve(handle, "cupsSetServer", cups.cupsSetServer) &&
           Resolve(handle, "ippPort", cups.ippPort) &&
           Resolve(handle, "cupsEncryption", cups.cupsEncryption) &&
           Resolve(handle, "httpConnect2", cups.httpConnect2) &&
           Resolve(handle, "httpSetTimeout", cups.httpSetTimeout) &&
           Resolve(handle, "httpClose", cups.httpClose) &&
           Resolve(handle, "cupsGetDests2", cups.cupsGetDests2) &&
           Resolve(handle, "cupsGetDest", cups.cupsGetDest) &&
           Resolve(handle, "cupsCopyDest", cups.cupsCopyDest) &&
           Resolve(handle, "cupsFreeDests", cups.cupsFreeDests) &&
           Resolve(handle, "cupsGetOption", cups.cupsGetOption) &&
           Resolve(handle, "cupsAddOption", cups.cupsAddOption) &&
           Resolve(handle, "cupsFreeOptions", cups.cupsFreeOptions) &&
           Resolve(handle, "cupsCreateJob", cups.cupsCreateJob) &&
           Resolve(handle, "cupsStartDocument", cups.cupsStartDocument) &&
           Resolve(handle, "cupsWriteRequestData", cups.cupsWriteRequestData) &&
           Resolve(handle, "cupsGetResponse", cups.cupsGetResponse) &&
           Resolve(handle, "ippGetStatusCode", cups.ippGetStatusCode) &&
           Resolve(handle, "ippDelete", cups.ippDelete) &&
           Resolve(handle, "cupsCancelJob2", cups.cupsCancelJob2) &&
           Resolve(handle, "cupsLastError", cups.cupsLastError) &&
           Resolve(handle, "cupsSetPasswordCB2", cups.cupsSetPasswordCB2);
}

}  // namespace

bool LoadCupsLibrary(CupsLibrary& cups) {
    // RTLD_NOW makes an unresolved function in libcups fail here, not at a later call.
    void* handle = ::dlopen(kCupsSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    if (ResolveAll(handle, cups)) return true;
    ::dlclose(handle);  // an unusable library: nothing of it was called
    // Entries resolved before the miss would point into the closed library.
    cups = CupsLibrary{};
    return false;
}

}  // namespace platform::lpt1
