/*
 * Reads an environment variable digit by digit and gives up at the first other character, so a
 * sign or a space means no number, while leading zeros pass.
 */
#include "host/environment_number.h"

#include <cstdlib>

namespace platform {

std::optional<int> NumberFromEnvironment(const char* name, int largest) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    int value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + (*p - '0');
        if (value > largest) return std::nullopt;  // before it can overflow
    }
    return value;
}

}  // namespace platform
