// What a Windows DLL needs besides itself: every library in its import table should come with
// Windows. One that is the compiler's runtime loads on the developer's machine, where the
// compiler put it on the path, and nowhere else: reading the table finds that on the machine
// where it loads.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Checks.h"
#include "host/base/FilePath.h"
#include "host/loader/LibraryTarget.h"
#include "host/loader/PeImports.h"
#include "host/loader/WindowsLibraries.h"

namespace host::checks {
namespace {
std::vector<unsigned char> fileBytes(const std::string& utf8Path) {
    std::ifstream file(pathFromUtf8(utf8Path), std::ios::binary);
    if (!file) fail("cannot read '" + utf8Path + "' to find its import table");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}
} // namespace

void imports(CheckContext& context) {
    context.requireLoads(); // one that does not load is entry-points' to report, with the DLL it misses
    const std::vector<unsigned char> image = fileBytes(context.libraryPath());
    const std::optional<LibraryTarget> target = libraryTarget(image);
    if (!target || target->system != "Windows")
        skip("does not apply: not a Windows DLL; the check reads a DLL's import table");
    const std::vector<std::string> names = importedLibraries(image);
    std::vector<std::string> foreign;
    for (const std::string& name : names) {
        if (dllOrigin(name) != DllOrigin::Windows) foreign.push_back(name);
    }
    if (!foreign.empty()) {
        std::string why = "imports " + joined(foreign) + ", which " + (foreign.size() == 1 ? "is" : "are") +
                          " not part of Windows";
        // One piece of advice per kind, the compiler's runtime first: it is the usual cause.
        std::string runtimeAdvice, otherAdvice;
        for (const std::string& name : foreign) {
            std::string& advice = dllOrigin(name) == DllOrigin::CompilerRuntime ? runtimeAdvice : otherAdvice;
            if (advice.empty()) advice = "'" + name + "': " + importAdvice(name);
        }
        for (const std::string& advice : {runtimeAdvice, otherAdvice}) {
            if (!advice.empty()) why += "; " + advice;
        }
        fail(why);
    }
    context.note("imports " + (names.empty() ? std::string("nothing") : joined(names)));
}

} // namespace host::checks
