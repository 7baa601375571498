// Placeholder until the file export lands: nothing is written yet.
#include "output/file_export.h"

namespace kestro {

bool DOFILE = false;

void PromptForPath(std::string_view, kit::PString&, std::uint8_t, std::uint8_t, std::uint8_t,
                   std::uint8_t, bool& accepted) {
    accepted = false;
}

void SaveYearToFile(RunState&) {}

}  // namespace kestro
