// Which call into a library's code is under way, so that a crash inside it can be reported by
// the library's name and the call's. The loader marks every call it makes; a crash handler
// reads the mark from inside a signal or exception handler, so reading it takes no lock and
// allocates nothing, and the texts are ones that outlive the call.
#pragma once

#include "framework/ModuleHandle.h"

namespace host {

struct MarkedCall {
    const char* library = nullptr; // the path the library was loaded from; null outside any call
    const char* call = nullptr;    // "the process function", "dispatch", ...
    int opcode = -1;               // the dispatch opcode, -1 for other calls
    // Who may call the host back from inside it: the handle of the object called (null for the
    // exports), or for makeModule the host handle and kind it was given.
    const ModuleHandle* object = nullptr;
    void* makingFor = nullptr;
    int makingKind = 0;
};

// The innermost call under way on the calling thread (a crash or exit() handler runs on the
// thread that crashed or exited); threads that call modules at the same time each keep their own.
MarkedCall markedCall() noexcept;

// Marks a call for its lifetime, then restores the mark of the call it was made inside of. The
// mark is this record on the caller's stack, which is still there while the call runs: the
// thread keeps only a pointer to the innermost one (Platform.h, threadCallMark).
class CallMarker {
public:
    CallMarker(const char* library, const char* call, int opcode = -1) noexcept;
    explicit CallMarker(const MarkedCall& call) noexcept;
    ~CallMarker();
    CallMarker(const CallMarker&) = delete;
    CallMarker& operator=(const CallMarker&) = delete;

private:
    MarkedCall mark;
    void* outer; // the mark of the call this one is made inside of, or null
};

} // namespace host
