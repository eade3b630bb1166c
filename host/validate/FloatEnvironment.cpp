/*
 * Reads, writes, builds and compares the two floating-point control registers, always with MXCSR's
 * sticky exception flags masked out, so a computation that merely raises a flag never counts as a
 * change. The platform default and a typical audio-host setting are built from the same bit masks.
 * changesOnlyToDefaults decides whether a difference is one a runtime's start-up code could cause.
 * describeEnvironmentChange turns a difference into readable text, field by field, through
 * sseChange and x87Change.
 */
#include "FloatEnvironment.h"

#include <cstdio>
#include <vector>

#include "host/base/FloatRegisters.h"
#include "host/base/Platform.h"

namespace host {
namespace {
constexpr std::uint32_t kStickyFlags = 0x003Fu; // set by computations, not by a module's choice
constexpr std::uint32_t kDenormalsAreZero = 0x0040u;
constexpr std::uint32_t kSseExceptionMasks = 0x1F80u;
constexpr std::uint32_t kSseRounding = 0x6000u;
constexpr std::uint32_t kFlushToZero = 0x8000u;
constexpr std::uint16_t kX87ExceptionMasks = 0x003Fu;
constexpr std::uint16_t kX87Precision = 0x0300u;
constexpr std::uint16_t kX87Rounding = 0x0C00u;
constexpr std::uint16_t kX87InfinityControl = 0x1000u;
constexpr std::uint16_t kX87Precision53 = 0x0200u;
constexpr std::uint16_t kX87Precision64 = 0x0300u;

const char* roundingName(unsigned mode) {
    constexpr const char* kNames[] = {"to nearest", "down", "up", "toward zero"};
    // Masking with 3 keeps any input within the four names; callers pass the two-bit rounding
    // field already shifted down.
    return kNames[mode & 3u];
}

const char* precisionName(unsigned field) {
    constexpr const char* kNames[] = {"24 bits", "(reserved)", "53 bits", "64 bits"};
    return kNames[field & 3u];
}

std::string hex(unsigned value) {
    char text[16];
    // Pads to at least four hex digits; the 16-byte buffer holds any 32-bit value with its prefix
    // and terminator.
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

std::string onOff(bool on) { return on ? "on" : "off"; }

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // The separator goes in only once text exists, so an empty list gives an empty string and a
    // single part gets no comma.
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string sseChange(std::uint32_t was, std::uint32_t now) {
    std::vector<std::string> parts;
    // Each test uses the XOR of the old and new words, so only fields that actually changed are
    // named, each with its new value.
    if ((was ^ now) & kFlushToZero) parts.push_back("flush-to-zero " + onOff(now & kFlushToZero));
    if ((was ^ now) & kDenormalsAreZero) parts.push_back("denormals-are-zero " + onOff(now & kDenormalsAreZero));
    // Rounding sits at bits 13 and 14, so 0x6000 >> 13 gives 3, "toward zero". Exception masks
    // shift by 7, so the default 0x1f80 shows as 0x003f.
    if ((was ^ now) & kSseRounding) parts.push_back(std::string("rounding ") + roundingName((now & kSseRounding) >> 13));
    if ((was ^ now) & kSseExceptionMasks) parts.push_back("exception masks " + hex((now & kSseExceptionMasks) >> 7));
    return "MXCSR " + hex(was) + " became " + hex(now) + " (" + joined(parts) + ")";
}

std::string x87Change(std::uint16_t was, std::uint16_t now) {
    std::vector<std::string> parts;
    const unsigned changed = static_cast<unsigned>(was ^ now);
    if (changed & kX87Precision) parts.push_back(std::string("precision ") + precisionName((now & kX87Precision) >> 8));
    if (changed & kX87Rounding) parts.push_back(std::string("rounding ") + roundingName((now & kX87Rounding) >> 10));
    if (changed & kX87ExceptionMasks) parts.push_back("exception masks " + hex(now & kX87ExceptionMasks));
    if (changed & kX87InfinityControl) parts.push_back("infinity control " + onOff(now & kX87InfinityControl));
    // A change that touches none of the four named fields still gets a label, so the parentheses
    // are never empty.
    if (parts.empty()) parts.push_back("reserved bits");
    return "the x87 control word " + hex(was) + " became " + hex(now) + " (" + joined(parts) + ")";
}
} // namespace

bool floatEnvironmentAvailable() { return kFloatRegistersAvailable; }

FloatEnvironment currentFloatEnvironment() {
    const FloatRegisters registers = readFloatRegisters();
    // With the sticky flags stripped, two reads compare equal unless a control bit moved.
    return {registers.mxcsr & ~kStickyFlags, registers.x87Control};
}

void setFloatEnvironment(const FloatEnvironment& environment) {
    writeFloatRegisters({environment.mxcsr & ~kStickyFlags, environment.x87Control});
}

FloatEnvironment platformDefaultEnvironment() {
    return {kSseExceptionMasks, static_cast<std::uint16_t>(0x0040u | kStartingX87Precision | kX87ExceptionMasks)};
}

bool changesOnlyToDefaults(const FloatEnvironment& before, const FloatEnvironment& after) {
    const FloatEnvironment standard = platformDefaultEnvironment();
    // MXCSR passes when it is unchanged or set to exactly the default.
    if (after.mxcsr != before.mxcsr && after.mxcsr != standard.mxcsr) return false;
    if (after.x87Control == before.x87Control) return true;
    // Without runtime-dependent precision, a changed x87 word must equal the default exactly.
    // Otherwise its precision may be 53 or 64 bits, and all other bits must match the default's.
    if (!kX87PrecisionVariesByRuntime) return after.x87Control == standard.x87Control;
    const unsigned precision = after.x87Control & kX87Precision;
    if (precision != kX87Precision53 && precision != kX87Precision64) return false;
    return (after.x87Control & ~kX87Precision) == (standard.x87Control & ~kX87Precision);
}

FloatEnvironment audioHostEnvironment() {
    FloatEnvironment environment = platformDefaultEnvironment();
    // With the default masks 0x1f80, MXCSR becomes 0x9fc0 here.
    environment.mxcsr |= kFlushToZero | kDenormalsAreZero;
    environment.x87Control = static_cast<std::uint16_t>((environment.x87Control & ~kX87Precision) | kX87Precision53);
    return environment;
}

std::string describeEnvironmentChange(const FloatEnvironment& before, const FloatEnvironment& after) {
    std::vector<std::string> parts;
    if (before.mxcsr != after.mxcsr) parts.push_back(sseChange(before.mxcsr, after.mxcsr));
    if (before.x87Control != after.x87Control) parts.push_back(x87Change(before.x87Control, after.x87Control));
    // Two descriptions are joined with " and ", a single one is returned as it is, and none gives
    // an empty string.
    if (parts.size() == 2) return parts[0] + " and " + parts[1];
    return joined(parts);
}

} // namespace host
