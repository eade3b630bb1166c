// Pin numbers of the rescaler. Every pin is an audio pin with a plug, so plugs and pins agree.
#pragma once

enum RescalerPin : int {
    kRescalerInput = 0,
    kRescalerLowIn = 1,
    kRescalerHighIn = 2,
    kRescalerLowOut = 3,
    kRescalerHighOut = 4,
    kRescalerOutput = 5,
    kRescalerPinCount = 6,
};
