// The x87 unit's precision setting, for 32-bit x86 only.
#pragma once

// Sets the x87 precision control to double (53-bit significand) and leaves the rounding mode
// alone. The module's arithmetic is SSE2 anyway; this only keeps any stray x87 code in step.
inline void setX87DoublePrecision() {
#if defined(__i386__)
    constexpr unsigned short kPrecisionMask = 0x0300;
    constexpr unsigned short kPrecisionDouble = 0x0200;
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~kPrecisionMask) | kPrecisionDouble);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}
