// What the rescaler library tells the host about itself.
#pragma once

extern const char kRescalerName[];      // display name and identifier
extern const char kRescalerAboutText[]; // lines separated by single line feeds
