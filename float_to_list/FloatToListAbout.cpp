#include "FloatToListAbout.h"

const char kFloatToListName[] = "Zorlo Tarnel";

// Title, a five-line credits block, then the usage notes; no line feed after the last line.
const char kFloatToListAboutText[] =
    "Zorlo Tarnel - v1.1.0\n"
    "Written by the modular modules project, 2026\n"
    "\n"
    "Home: the project's own repository, with its sources and tests\n"
    "\n"
    "Contact: through the project's issue tracker\n"
    "\n"
    "Converts incoming floats to a list choice, dependant on the method chosen in properties.\n"
    "\n"
    "The Update pin controls how the list is updated. Keep it off (FALSE) if the list this "
    "module is attached to does not change. Toggle it to TRUE momentarily to update the list "
    "immediately. Set it to TRUE constantly to keep the list up to date.\n"
    "\n"
    "Parameter changes reflect in the output immediately.";
