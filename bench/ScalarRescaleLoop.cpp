/*
 * Per-sample rescaler used as the timing baseline; it reads only the first element of each bound
 * buffer.
 */
#include "ScalarRescaleLoop.h"

void scalarRescaleLoop(const float* input, const float* lowIn, const float* highIn,
                       const float* lowOut, const float* highOut, float* output, int count) {
    if (count <= 0) return;
    const float lo = lowIn[0];
    const float hi = highIn[0];
    const float olo = lowOut[0];
    const float ohi = highOut[0];
    // Also true when either bound is NaN, so NaN bounds copy too.
    if (!(lo < hi || lo > hi)) {
        for (int i = 0; i < count; ++i) output[i] = input[i];
        return;
    }
    const double tenth = 0.1f;
    // The scale is split into 100/(hi-lo), two factors of 0.1f and outSpan: [0,10] onto [-5,5]
    // maps x=7 to about 7·10·0.1·1 − 5 = 2.
    const double inGain = 100.0f / (static_cast<double>(hi) - lo);
    const float outSpan = static_cast<float>(static_cast<double>(ohi) - olo);
    const double outGain = outSpan * tenth;
    for (int i = 0; i < count; ++i) {
        float x = input[i];
        // Negated so that a NaN sample is clamped to lo.
        if (!(x >= lo)) {
            x = lo;
        } else if (x > hi) {
            x = hi;
        }
        double y = (static_cast<double>(x) - lo) * inGain * tenth * outGain;
        if (olo != 0.0f) y += olo;
        output[i] = static_cast<float>(y);
    }
}
