// modhost run as a process, with standard output (byte for byte) and standard error kept apart.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/base/Platform.h"
#include "host/base/FilePath.h"
#include "host/validate/ChildProcess.h"

namespace clitest {

struct ProgramRun {
    host::ChildExit exit;
    std::string out; // standard output, byte for byte
    std::string err;
};

inline std::string modhostProgram() { return host::joinPath(host::executableDirectory(), MODHOST_PROGRAM); }

inline std::string readAll(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs modhost with standard error captured and standard output into `outFile`; `whileRunning`
// is called again and again while the process runs.
template <class WhileRunning>
ProgramRun runModhost(const std::vector<std::string>& arguments, WhileRunning&& whileRunning,
                      const std::string& outFile) {
    constexpr int kReadMilliseconds = 50;
    ProgramRun run;
    host::ChildProcess child(modhostProgram(), arguments, outFile);
    while (child.read(run.err, kReadMilliseconds)) whileRunning(child);
    run.exit = child.wait();
    return run;
}

inline ProgramRun runModhost(const std::vector<std::string>& arguments) {
    const ScratchFolder output;
    ProgramRun run = runModhost(arguments, [](host::ChildProcess&) {}, output.path("stdout"));
    run.out = readAll(output.path("stdout"));
    return run;
}

} // namespace clitest
