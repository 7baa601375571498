#include "kit/remembered_lookup.h"

#include <utility>

namespace platform {

const FoundEntry& RememberedLookup::look_up(std::string_view dos_path, const Machine& machine) {
    entry_ = FindDosPath(dos_path, machine);
    path_ = dos_path;
    valid_ = true;
    return entry_;
}

const FoundEntry& RememberedLookup::recall(std::string_view dos_path, const Machine& machine) {
    return is_of(dos_path) ? entry_ : look_up(dos_path, machine);
}

FoundEntry RememberedLookup::take(std::string_view dos_path, const Machine& machine) {
    if (!is_of(dos_path)) return FindDosPath(dos_path, machine);
    valid_ = false;
    return std::move(entry_);
}

}  // namespace platform
