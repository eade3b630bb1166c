// A host for one user-interface-side object whose every answer comes from the fuzz input:
// pin values of every width in request 14, list texts of any length and content (within the
// capacity the object gives) in request 17, and, from inside any request, further requests to
// the same object (pin changes, list notices, even a second open) before it answers.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "host/loader/ModuleLibrary.h"
#include "host/loader/ModuleObject.h"

namespace fuzz {

class ScriptedGuiHost {
public:
    ScriptedGuiHost(FuzzedDataProvider& input, const host::ModuleLibrary& library);
    ~ScriptedGuiHost(); // closes the object if still open
    ScriptedGuiHost(const ScriptedGuiHost&) = delete;
    ScriptedGuiHost& operator=(const ScriptedGuiHost&) = delete;

    // Any request but close; 0 once closed.
    HostResult dispatch(int opcode, int index, int value, void* ptr, float opt);
    // Opens the object first if nothing did yet, as the contract orders, then closes it.
    void close();
    bool isOpen() const { return object.handle() != nullptr; }

    // A request the object could get from a host: close excluded, any other opcode, index,
    // value and float, and no pointer or a zeroed scratch record.
    void sendAnyRequest();

    // Requests nested inside the object's own requests stop here.
    static constexpr int kMaxNesting = 3;

private:
    static HostResult MODULE_ABI callback(ModuleHandle* caller, int opcode, int index, int value,
                                          void* ptr, float opt);
    HostResult answer(int opcode, int index, int value, void* ptr);
    HostResult writeCell(void* cell);
    HostResult writeListText(int capacity, void* buffer);

    FuzzedDataProvider& in;
    host::ModuleObject object;
    const ModuleHandle* made = nullptr; // the object's handle, still asking while it closes
    bool opened = false;
    int nesting = 0;
    std::string text; // what request 7 answers last
    struct Scratch {
        alignas(std::max_align_t) unsigned char bytes[256];
    } scratch = {};
};

} // namespace fuzz
