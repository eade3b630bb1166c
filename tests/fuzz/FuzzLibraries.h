// The module libraries as the fuzzers load them: from the program's own folder, once per
// process (each instance keeps the code loaded on its own). A fuzzer sees the libraries it
// names with MODULES in add_fuzzer.
#pragma once

#include "host/loader/ModuleLibrary.h"
#include "host/base/Platform.h"
#include "host/base/FilePath.h"

namespace fuzz {

#if defined(RESCALER_LIBRARY)
inline const host::ModuleLibrary& rescalerLibrary() {
    static const host::ModuleLibrary library(
        host::joinPath(host::executableDirectory(), RESCALER_LIBRARY));
    return library;
}
#endif

#if defined(FLOAT_TO_LIST_LIBRARY)
inline const host::ModuleLibrary& floatToListLibrary() {
    static const host::ModuleLibrary library(
        host::joinPath(host::executableDirectory(), FLOAT_TO_LIST_LIBRARY));
    return library;
}
#endif

} // namespace fuzz
