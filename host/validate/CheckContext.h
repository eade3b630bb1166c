// What one validator check works with: the library under test, its seed, and the
// preconditions that later checks share. A check ends by returning (PASS) or by throwing
// CheckFailed (FAIL), CheckSkipped (SKIP: does not apply) or CheckBlocked (SKIP: could not
// run); any other exception is a FAIL with its message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "SeededRandom.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/PinTable.h"

namespace host {

class CheckFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CheckSkipped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library is broken in something the check needs; `prerequisite` names the check that
// reports the fault.
class CheckBlocked : public std::runtime_error {
public:
    CheckBlocked(std::string prerequisiteName, const std::string& why)
        : std::runtime_error(why), prerequisite(std::move(prerequisiteName)) {}
    std::string prerequisite;
};

[[noreturn]] void fail(const std::string& why);
// The check does not apply to this library (no user-interface side, no audio pins).
[[noreturn]] void skip(const std::string& why);
// The check cannot run: `prerequisite` (a check name) finds what is broken.
[[noreturn]] void blocked(const std::string& prerequisite, const std::string& why);
// The library does not load, which exports.entry-points reports: `loadError` says why.
[[noreturn]] void blockedByLoad(const std::string& loadError);
// Fails unless dispatch 1 (close) of `what` answered 1.
void expectClosed(HostResult answer, const std::string& what);
// "0.25 (0x3e800000)": a sample's value and its bits, as failures name them.
std::string sampleText(float sample);

class CheckContext {
public:
    CheckContext(std::string libraryPath, std::uint64_t runSeed, std::string_view checkName, bool strictMode = false);
    ~CheckContext();
    CheckContext(const CheckContext&) = delete;
    CheckContext& operator=(const CheckContext&) = delete;

    const std::string& libraryPath() const { return path; }
    SeededRandom& random() { return generator; }
    // Said about a check that passes (shown with --json).
    void note(const std::string& text) { notes = text; }
    const std::string& noteText() const { return notes; }
    // --strict: reports (as cost.realtime-budget) become verdicts.
    bool strict() const { return strictRun; }

    // ---- preconditions: each blocks the check, naming the check that reports the fault ----
    // That the file loads as a library; nothing in it is called.
    void requireLoads();
    // The library, loaded, with both exports and its properties read.
    const ModuleLibrary& library();
    // That makeModule(0, 1) gives an audio-side object (it is opened and closed again).
    void requireAudioObject();
    // The pins as a fresh audio-side object describes them (the object is closed again).
    const PinTable& pins();
    // Whether makeModule answers a user-interface-side object (kind 2); it is closed again.
    bool hasGui();
    void requireGui();
    // Skips unless the module has at least one audio pin.
    void requireAudioPins();

    // Lets go of the library for a check that unloads it: this context's handle and the hold
    // that keeps it loaded between the checks of one process. library() loads it again.
    void unloadLibrary();

private:
    std::string path;
    SeededRandom generator;
    std::string notes;
    std::unique_ptr<ModuleLibrary> loaded;
    std::optional<PinTable> table;
    std::optional<bool> audio;
    std::optional<bool> gui;
    bool guiRefused = false;
    bool strictRun = false;
};

// Audio pins the module reads (inputs and properties) and those it writes (outputs).
bool isAudioInput(const PinInfo& pin);
bool isAudioOutput(const PinInfo& pin);
// Whether a pin is the user-interface side's own (flag 0x400): its changes are told to that side.
bool isGuiSidePin(const PinInfo& pin);

} // namespace host
