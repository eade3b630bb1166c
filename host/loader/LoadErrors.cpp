/*
 * Builds each report as one sentence: the path or module name in single quotes, what went wrong,
 * then after a semicolon what to do. Optional parts, such as the system's detail or the
 * dependency's name, are added only when given. An empty one therefore changes the wording instead
 * of leaving empty quotes or brackets.
 */
#include "LoadErrors.h"

#include "framework/Opcodes.h"

namespace host {
namespace {
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Kinds other than Audio and Gui are named by their number.
std::string sideNoun(int kind) {
    if (kind == static_cast<int>(ModuleKind::Audio)) return "audio-side object";
    if (kind == static_cast<int>(ModuleKind::Gui)) return "user-interface-side object";
    return "object of kind " + std::to_string(kind);
}
} // namespace

std::string noSuchFileError(const std::string& path) {
    return "cannot load " + quoted(path) + ": no such file; check the path and the file name";
}

std::string folderNotFileError(const std::string& path) {
    return "cannot load " + quoted(path) +
           ": it is a folder; give the path of a module library file inside it";
}

std::string notUtf8Error(const std::string& path) {
    return "cannot load " + quoted(path) + ": the path is not valid UTF-8; pass it as UTF-8 text";
}

std::string notLoadableError(const std::string& path, const std::string& detail) {
    std::string sentence = "cannot load " + quoted(path) + ": not a loadable library";
    // A detail of "bad header" adds " (bad header)" before the advice.
    if (!detail.empty()) sentence += " (" + detail + ")";
    return sentence + "; give a module library built for this platform";
}

std::string missingDependencyError(const std::string& path, const std::string& dependency, const std::string& detail,
                                   const std::string& advice) {
    std::string sentence = "cannot load " + quoted(path) + ": ";
    // Without a dependency's name, the sentence says only that some needed library is missing.
    sentence += dependency.empty() ? "a library it needs cannot be found"
                                   : "it needs the library " + quoted(dependency) + ", which cannot be found";
    if (!detail.empty()) sentence += " (" + detail + ")";
    return sentence + "; " + advice;
}

std::string otherPlatformError(const std::string& path, const LibraryTarget& library, const LibraryTarget& build) {
    // The builds of modhost there are, and what each loads.
    struct Build {
        LibraryTarget target;
        const char* program;
    };
    static const Build kBuilds[] = {{{"Linux", 64, "x86-64"}, "modhost, the 64-bit Linux build"},
                                    {{"Windows", 32, "x86"}, "modhost.exe, the 32-bit Windows build (under Wine on Linux)"}};
    std::string sentence = "cannot load " + quoted(path) + ": it is a library for " + library.name() +
                           ", and this modhost is the build for " + build.name() + "; ";
    for (const Build& other : kBuilds) {
        // For a 32-bit Windows x86 library, the sentence ends "load it with modhost.exe, the
        // 32-bit Windows build (under Wine on Linux)".
        if (other.target == library) return sentence + "load it with " + other.program;
    }
    return sentence + "no build of modhost loads it; build the module for 64-bit Linux (x86-64) or 32-bit Windows (x86)";
}

std::string missingExportError(const std::string& path, const char* exportName) {
    return "cannot load " + quoted(path) + ": not a module library (no export '" + exportName +
           "'); give a library that exports both getModuleProperties and makeModule";
}

std::string refusedIndexError(const std::string& path, int moduleIndex) {
    return quoted(path) + " has no module at index " + std::to_string(moduleIndex) +
           " (getModuleProperties answered 0); use index 0";
}

std::string refusedKindError(const std::string& moduleName, int kind) {
    return quoted(moduleName) + " has no " + sideNoun(kind) +
           " (makeModule refused kind " + std::to_string(kind) + "); create only the objects it offers";
}

// `kind` is the kind that was asked for; the handle returned did not read back as that kind.
std::string wrongMagicError(const std::string& moduleName, int kind) {
    return quoted(moduleName) + " answered kind " + std::to_string(kind) +
           " with a handle that lacks the magic word of its " + sideNoun(kind) +
           "; the library is broken and cannot be run";
}

} // namespace host
