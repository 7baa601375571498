// Placeholder until the printer unit lands.
#include "printer/printu.h"

namespace kestro {

void PRINTU_INIT() {}

}  // namespace kestro
