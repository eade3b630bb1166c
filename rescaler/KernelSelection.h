// Which rescale kernel runs. By default the best one that the processor and the operating
// system support, found once on first use. Tests and benchmarks may force one; none of this
// is exported from the library.
#pragma once

#include <vector>

#include "KernelIsa.h"

// Scalar first, then every instruction set this machine can run, in increasing order.
std::vector<KernelIsa> availableKernels();
bool isKernelAvailable(KernelIsa isa);

// The one chosen on first use: the widest that pays on this kind of machine.
KernelIsa bestRescaleKernel();

// False, and nothing changes, when this machine cannot run `isa`. Affects every module
// object in the process; not meant to be called while blocks are being processed.
bool setRescaleKernel(KernelIsa isa);
KernelIsa activeRescaleKernel();
