// Every check the validator knows, in the order it runs them.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "CheckContext.h"

namespace host {

// How far a run goes: --level N runs the checks of level N and below. Each level adds slower or
// more machine-dependent checks; without --level every check runs.
constexpr int kBoundaryLevel = 1; // what the library exports and its pin table says
constexpr int kCallsLevel = 2;    // objects made, processed and told of events
constexpr int kThoroughLevel = 3; // state, environment, real-time watch and unloading: longer runs
constexpr int kTimingLevel = 4;   // timings, which a busy machine can hold up
constexpr int kHighestLevel = kTimingLevel;
constexpr int kDefaultLevel = kHighestLevel;

struct CheckDefinition {
    const char* name;        // group.check, as --only and the output name it
    const char* description; // one line, for --list
    void (*run)(CheckContext& context);
    // The checks whose ground this one stands on, listed before it. When one of them crashes
    // or hangs, this one is not run (SKIP, naming it): it would only meet the same fault again.
    std::array<const char*, 2> prerequisites{};
    // The lowest level that runs it; a check given none runs at the default level.
    int level = kDefaultLevel;
};

std::span<const CheckDefinition> allChecks();
// Null when there is no check of that name.
const CheckDefinition* findCheck(std::string_view name);
// The named prerequisites of `check`, in the order given.
std::vector<std::string_view> prerequisitesOf(const CheckDefinition& check);

} // namespace host
