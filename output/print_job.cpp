// Placeholder until the print job lands: the year is not printed yet.
#include "output/print_job.h"

namespace kestro {

void PrintYear(RunState&) {}

}  // namespace kestro
