// What the float-to-list library tells the host about itself.
#pragma once

extern const char kFloatToListName[];      // display name and identifier
extern const char kFloatToListAboutText[]; // lines separated by single line feeds
