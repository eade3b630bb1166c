// Everything a module's source needs: the audio-side and user-interface-side bases, the pin
// types and the library definition behind the two exports.
#pragma once

#include "AudioModule.h"
#include "GuiModule.h"
#include "ModuleLibrary.h"
#include "Pins.h"
