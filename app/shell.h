// The program shell, KESTRO1's main body: startup, command line, the driver, the closing screen.
#pragma once

namespace kestro {

// The whole program, run on the kit's machine (RunProgram calls it).
void KESTRO1();

}  // namespace kestro
