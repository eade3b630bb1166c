// The pins a module declares, one typed member each: the member holds the pin's value where
// the host writes it, so no address is ever taken by hand.
//
//     AudioInput input{*this, "Input"};
//     FloatProperty gainDb{*this, "Gain dB", {.defaultText = "0", .range = {-60, 24}}};
//     AudioOutput output{*this, "Output"};
//
// Pins are numbered in the order they are declared.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "Block.h"
#include "PinDeclaration.h"

// The value member each data type needs, and what reading it gives.
template <PinDataType Type> struct PinValueOf;
template <> struct PinValueOf<PinDataType::List> {
    using Member = std::int16_t; // the chosen item's value
    using Read = std::int16_t;
};
template <> struct PinValueOf<PinDataType::Boolean> {
    using Member = std::uint8_t;
    using Read = bool;
};
template <> struct PinValueOf<PinDataType::Audio> {
    using Member = float*; // host-owned sample buffer
    using Read = float*;
};
template <> struct PinValueOf<PinDataType::Float> {
    using Member = float;
    using Read = float;
};
template <> struct PinValueOf<PinDataType::Integer> {
    using Member = std::int32_t;
    using Read = std::int32_t;
};

template <PinDataType Type, PinDirection Direction>
class Pin final : public PinDeclaration {
public:
    using Member = typename PinValueOf<Type>::Member;
    using Read = typename PinValueOf<Type>::Read;
    static constexpr bool kAudio = Type == PinDataType::Audio;
    static constexpr bool kOutput = Direction == PinDirection::Output;

    Pin(PinnedAudioModule& module, const char* name, const PinOptions& options = {})
        : PinDeclaration(module, name, Direction, Type, options, &member) {}

    // ---- number, boolean and list pins ----
    // [any thread] the value the host wrote last, within the pin's range if it has one.
    Read value() const
        requires(!kAudio)
    {
        if constexpr (Type == PinDataType::Boolean) {
            return member != 0;
        } else if constexpr (Type == PinDataType::Float || Type == PinDataType::Integer) {
            const PinRange& range = options().range;
            if (!range.limits()) return member;
            if constexpr (Type == PinDataType::Float) {
                if (std::isnan(member)) return saturated(range.hasLow() ? range.low : range.high);
            }
            if (range.hasLow() && member < range.low) return saturated(range.low);
            if (range.hasHigh() && member > range.high) return saturated(range.high);
            return member;
        } else {
            return member;
        }
    }
    // [any thread] the value as the host stored it, bit for bit and without the range.
    Member stored() const
        requires(!kAudio)
    {
        return member;
    }
    // An output's new value, kept until the host is told of it.
    void set(Member v)
        requires(!kAudio && kOutput)
    {
        member = v;
    }
    // [any thread] a new value for an output, announced at once as changed once.
    void send(Member v)
        requires(!kAudio && kOutput)
    {
        member = v;
        announce(kPlugChangedOnce);
    }

    // ---- audio pins ----
    // [audio thread] the host's whole buffer; null until the host gives one.
    float* buffer() const
        requires kAudio
    {
        return member;
    }
    // [audio thread] the block's samples: read-only for inputs and properties.
    const float* samples(const Block& block) const
        requires(kAudio && !kOutput)
    {
        return member + block.offset;
    }
    float* samples(const Block& block) const
        requires(kAudio && kOutput)
    {
        return member + block.offset;
    }

private:
    // A bound as the member's type; one beyond what the type holds becomes its end.
    static constexpr Member saturated(double bound) {
        constexpr double lowest = static_cast<double>(std::numeric_limits<Member>::lowest());
        constexpr double highest = static_cast<double>(std::numeric_limits<Member>::max());
        if (bound < lowest) return std::numeric_limits<Member>::lowest();
        if (bound > highest) return std::numeric_limits<Member>::max();
        return static_cast<Member>(bound);
    }

    Member member{};
};

using AudioInput = Pin<PinDataType::Audio, PinDirection::Input>;
using AudioOutput = Pin<PinDataType::Audio, PinDirection::Output>;
using AudioProperty = Pin<PinDataType::Audio, PinDirection::Property>;
using FloatInput = Pin<PinDataType::Float, PinDirection::Input>;
using FloatOutput = Pin<PinDataType::Float, PinDirection::Output>;
using FloatProperty = Pin<PinDataType::Float, PinDirection::Property>;
using IntegerInput = Pin<PinDataType::Integer, PinDirection::Input>;
using IntegerOutput = Pin<PinDataType::Integer, PinDirection::Output>;
using IntegerProperty = Pin<PinDataType::Integer, PinDirection::Property>;
using BooleanInput = Pin<PinDataType::Boolean, PinDirection::Input>;
using BooleanOutput = Pin<PinDataType::Boolean, PinDirection::Output>;
using BooleanProperty = Pin<PinDataType::Boolean, PinDirection::Property>;
using ListInput = Pin<PinDataType::List, PinDirection::Input>;
using ListOutput = Pin<PinDataType::List, PinDirection::Output>;
using ListProperty = Pin<PinDataType::List, PinDirection::Property>;
