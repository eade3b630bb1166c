// Every check the validator knows, in the order it runs them.
#pragma once

#include <span>
#include <string_view>

#include "CheckContext.h"

namespace host {

struct CheckDefinition {
    const char* name;        // group.check, as --only and the output name it
    const char* description; // one line, for --list
    void (*run)(CheckContext& context);
};

std::span<const CheckDefinition> allChecks();
// Null when there is no check of that name.
const CheckDefinition* findCheck(std::string_view name);

} // namespace host
