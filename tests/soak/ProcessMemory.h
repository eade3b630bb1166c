// How much memory the test process holds, for checking that a long run does not grow.
#pragma once

#include <cstddef>
#include <optional>

namespace soak {

struct ProcessMemory {
    // Bytes the C heap has handed out and not taken back: module objects, plug tables, lists
    // and the host's own records alike (the libraries share the program's C runtime heap).
    std::size_t heapInUse = 0;
    // Linux: the resident set; Windows: the process's private bytes (under Wine, which reports
    // none, the committed private memory added up). Empty under AddressSanitizer, whose
    // quarantine keeps freed memory resident.
    std::optional<std::size_t> resident;
};

ProcessMemory measureProcessMemory();

// How far heapInUse may move between two measurements without anything having leaked.
std::size_t heapCounterNoise();

} // namespace soak
