// The library definition behind the two exports of "Vintu Rescaler".
#include "RescalerAbout.h"
#include "RescalerAudio.h"
#include "framework/ModuleLibrary.h"

const ModuleLibraryDefinition kModuleLibrary = moduleLibrary<RescalerAudio>(kRescalerName, kRescalerAboutText);
