// Calls into a module library's code made through a gate that can look at, or change, what
// surrounds each call: the float-state check compares the floating-point environment around
// it, the stack check shifts the stack before it. GatedSession.h routes every call of a
// session through one gate.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ModuleAbi.h"

namespace host {

// One call into the library: which entry, and its arguments as the words a cdecl caller
// pushes (a float argument as its bits).
struct EntryCall {
    enum class Entry { ModuleProperties, MakeModule, AudioDispatch, GuiDispatch, Event, Process };
    Entry entry;
    void* function;
    std::uintptr_t words[6];
    int wordCount;

    // "the process function for samples 0 to 64", "the audio object's dispatch with opcode 3".
    std::string label() const;
};

// Makes the call with the entry's own signature; answers what a function that answers
// something returned, 0 for the others.
HostResult callEntry(const EntryCall& call);

class EntryGate {
public:
    virtual ~EntryGate() = default;
    // Makes `call` (callEntry or its own way) and answers what it answered.
    virtual HostResult pass(const EntryCall& call) = 0;
};

} // namespace host
