// Which rescale kernel runs: the best one that the processor and the operating system
// support, chosen when the first module object opens, never on the audio thread. Tests and
// benchmarks may force one; none of this is exported from the library.
#pragma once

#include <vector>

#include "KernelIsa.h"

// Scalar first, then every instruction set this machine can run, in increasing order.
std::vector<KernelIsa> availableKernels();
bool isKernelAvailable(KernelIsa isa);

// The widest that pays on this kind of machine.
KernelIsa bestRescaleKernel();

// Makes bestRescaleKernel() the active kernel unless a choice was made or forced before.
// Asks the processor (cpuid, xgetbv: slow under virtualisation), so not for the audio thread.
void chooseRescaleKernel();
// False until chooseRescaleKernel or setRescaleKernel has run; until then the scalar kernel
// runs.
bool rescaleKernelChosen();
// Back to the state of a freshly loaded library, for tests of the choice itself.
void forgetRescaleKernelChoice();

// False, and nothing changes, when this machine cannot run `isa`. Affects every module
// object in the process; not meant to be called while blocks are being processed.
bool setRescaleKernel(KernelIsa isa);
KernelIsa activeRescaleKernel();
