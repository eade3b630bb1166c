// The float-to-list library of this build, loaded by file name from the folder the tests run in,
// once for the whole test program; each object keeps its code loaded on its own. Throws
// HostError, which fails the test asking, when the library does not load.
#pragma once

#include "host/loader/ModuleLibrary.h"

inline const host::ModuleLibrary& zorloTarnel() {
    static const host::ModuleLibrary library(FLOAT_TO_LIST_LIBRARY);
    return library;
}
