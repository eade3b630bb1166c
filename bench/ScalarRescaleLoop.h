// The rescaler written the obvious way, one sample at a time: the baseline a user would
// write, and what the vector kernels are measured against.
#pragma once

// Reads the bounds at the block's first position, copies when they are equal, otherwise
// clamps and maps every sample. Same results as the module, bit for bit.
void scalarRescaleLoop(const float* input, const float* lowIn, const float* highIn,
                       const float* lowOut, const float* highOut, float* output, int count);
