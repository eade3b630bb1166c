// The library definition behind the two exports of "zorlo_tarnel", and its load notification.
#include "FloatToListAbout.h"
#include "FloatToListAudio.h"
#include "FloatToListGui.h"
#include "framework/ModuleLibrary.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "X87Precision.h"
#endif

const ModuleLibraryDefinition kModuleLibrary =
    moduleLibrary<FloatToListAudio, FloatToListGui>(kFloatToListName, kFloatToListAboutText);

#if defined(_WIN32)
// Succeeds unconditionally; no module state is built at load.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) setX87DoublePrecision();
    return TRUE;
}
#endif
