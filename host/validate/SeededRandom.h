// The validator's source of randomness: a small generator whose sequence depends only on its
// seed, so a seed printed by one run reproduces the same checks on any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state(seed) {}

    // splitmix64
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to count - 1; count must be above 0.
    int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }
    // lowest to highest, both included.
    int between(int lowest, int highest) { return lowest + below(highest - lowest + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // A float in [lowest, highest).
    float uniform(float lowest, float highest) {
        const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
        return static_cast<float>(lowest + (highest - lowest) * unit);
    }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

    bool operator==(const SeededRandom&) const = default;

    // The seed of one named part of a run: the same run seed and name give the same seed.
    static std::uint64_t derive(std::uint64_t runSeed, std::string_view name) {
        std::uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a
        for (char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001B3ull;
        }
        SeededRandom mixer(runSeed ^ hash);
        return mixer.next();
    }

private:
    std::uint64_t state;
};

} // namespace host
