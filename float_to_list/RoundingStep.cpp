#include "RoundingStep.h"

#include <emmintrin.h>

double roundingOffsetFor(int roundingMode) {
    switch (static_cast<RoundingMode>(roundingMode)) {
    case RoundingMode::RoundOff: return kRoundOffOffset;
    case RoundingMode::RoundUp: return kRoundUpOffset;
    case RoundingMode::Truncate: break;
    }
    return kTruncateOffset;
}

std::int32_t roundStep(float x, double offset) {
    const double difference = static_cast<double>(x) - offset;
    // cvtsd2si: current rounding mode (nearest-even by default), integer-indefinite on
    // overflow and NaN; lrint's result type and overflow differ between targets.
    return _mm_cvtsd_si32(_mm_set_sd(difference));
}
