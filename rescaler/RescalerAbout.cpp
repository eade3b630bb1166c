/*
 * Holds the two constant strings the host reads from the library: the display name and the about
 * text, which documents the four bound pins, gives two worked range settings, and notes that
 * bounds may be inverted.
 */
#include "RescalerAbout.h"

// Passed to moduleLibrary in the library definition and quoted in modhost's error sentences, so
// the command-line tests expect this exact text.
const char kRescalerName[] = "Vintu Rescaler";

// Pin names are padded to nine characters so that "-" and "=" line up.
const char kRescalerAboutText[] =
    "Vintu Rescaler v1.2\n"
    "Part of this project's pair of modules for the modular host\n"
    "Source, tests and build scripts ship together in one repository\n"
    "Output is bit-exact on every supported build\n"
    "\n"
    "Low in   - Set the range of the lowest input value\n"
    "High in  - Set the range of the highest input value\n"
    "Low out  - Set the range of the lowest output value\n"
    "High out - Set the range of the highest output value\n"
    "\n"
    "Example 1: - To rescale the input from 0 - 10 to -3.6 - 15\n"
    "Low in   = 0\n"
    "High in  = 10\n"
    "Low out  = -3.6\n"
    "High out = 15\n"
    "\n"
    "Example 2: - To rescale the input from -7.5 - 12 to 4.3 - 8.5\n"
    "Low in   = -7.5\n"
    "High in  = 12\n"
    "Low out  = 4.3\n"
    "High out = 8.5\n"
    "\n"
    "NOTE:\n"
    "You can also invert the high and low values\n"
    "If LOW_IN = HIGH_IN then Output will equal Input\n"
    "\n";
