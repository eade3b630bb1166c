// Every check the validator knows, in the order it runs them.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "CheckContext.h"

namespace host {

struct CheckDefinition {
    const char* name;        // group.check, as --only and the output name it
    const char* description; // one line, for --list
    void (*run)(CheckContext& context);
    // The checks whose ground this one stands on, listed before it. When one of them crashes
    // or hangs, this one is not run (SKIP, naming it): it would only meet the same fault again.
    std::array<const char*, 2> prerequisites{};
};

std::span<const CheckDefinition> allChecks();
// Null when there is no check of that name.
const CheckDefinition* findCheck(std::string_view name);
// The named prerequisites of `check`, in the order given.
std::vector<std::string_view> prerequisitesOf(const CheckDefinition& check);

} // namespace host
