/*
 * Turns an EntryCall's argument words back into a typed call of the library entry it names, and
 * puts such a call into words for reports. integer and address reread a pushed word as an int or a
 * pointer. label and callEntry switch on the same Entry values, so each word index means the same
 * argument in both.
 */
#include "EntryGate.h"

#include <bit>

#include "framework/Event.h"
#include "framework/LibraryExports.h"
#include "framework/ModuleHandle.h"

namespace host {
namespace {
// Goes through intptr_t so that a word holding a sign-extended negative int comes back as that
// int: a word of all ones gives -1.
int integer(std::uintptr_t word) { return static_cast<int>(static_cast<std::intptr_t>(word)); }
void* address(std::uintptr_t word) { return reinterpret_cast<void*>(word); }
} // namespace

std::string EntryCall::label() const {
    switch (entry) {
    case Entry::ModuleProperties:
        return "getModuleProperties for index " + std::to_string(integer(words[0]));
    case Entry::MakeModule:
        return "makeModule for index " + std::to_string(integer(words[0])) + " and kind " +
               std::to_string(integer(words[1]));
    case Entry::AudioDispatch:
        return "the audio object's dispatch with opcode " + std::to_string(integer(words[1]));
    case Entry::GuiDispatch:
        return "the user-interface object's dispatch with opcode " + std::to_string(integer(words[1]));
    case Entry::Event:
        return "the event entry";
    case Entry::Process:
        // Word 1 is the first sample and word 2 the count, so a start of 0 and a count of 64 give
        // "samples 0 to 64".
        return "the process function for samples " + std::to_string(integer(words[1])) + " to " +
               std::to_string(integer(words[1]) + integer(words[2]));
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "a call into the library";
}

HostResult callEntry(const EntryCall& call) {
    switch (call.entry) {
    case EntryCall::Entry::ModuleProperties:
        return reinterpret_cast<GetModulePropertiesFunction>(call.function)(
            integer(call.words[0]), static_cast<ModuleProperties*>(address(call.words[1])));
    case EntryCall::Entry::MakeModule:
        // The handle pointer makeModule returns goes back as a HostResult, so a gate hands every
        // entry's answer through the same integer type.
        return reinterpret_cast<HostResult>(reinterpret_cast<MakeModuleFunction>(call.function)(
            integer(call.words[0]), integer(call.words[1]), reinterpret_cast<HostCallback>(call.words[2]),
            address(call.words[3])));
    case EntryCall::Entry::AudioDispatch:
    case EntryCall::Entry::GuiDispatch:
        // Both dispatch kinds share one signature. The float in word 5 travelled as its 32 bits
        // and is rebuilt with bit_cast, so only the low 32 bits of that word count.
        return reinterpret_cast<DispatchEntry>(call.function)(
            static_cast<ModuleHandle*>(address(call.words[0])), integer(call.words[1]), integer(call.words[2]),
            integer(call.words[3]), address(call.words[4]),
            std::bit_cast<float>(static_cast<std::uint32_t>(call.words[5])));
    case EntryCall::Entry::Event:
        reinterpret_cast<EventEntry>(call.function)(address(call.words[0]),
                                                    static_cast<Event*>(address(call.words[1])));
        // The event and process entries return nothing, so the call answers 0 for them.
        return 0;
    case EntryCall::Entry::Process:
        reinterpret_cast<ProcessFunction>(call.function)(address(call.words[0]), integer(call.words[1]),
                                                         integer(call.words[2]));
        return 0;
    }
    return 0;
}

} // namespace host
