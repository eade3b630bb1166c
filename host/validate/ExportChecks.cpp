// The two exports: present, answering 0 or null for what they do not know, and handing out
// well-formed handles and texts that stay where they are.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Checks.h"
#include "host/loader/CallMarker.h"
#include "host/loader/HostError.h"
#include "host/loader/ModuleObject.h"
#include "host/loader/SharedLibrary.h"
#include "framework/ModuleProperties.h"
#include "host/runtime/Host.h"
#include "framework/Opcodes.h"

namespace host::checks {
namespace {
// Every index but 0 must be refused by both exports. kBadKinds covers kinds other than 1 and 2,
// from 0 up to both int limits.
constexpr int kBadIndices[] = {1, 2, -1, 100, INT_MAX, INT_MIN};
constexpr int kBadKinds[] = {0, 3, 4, -1, 255, INT_MAX, INT_MIN};

// Preset into every word the module is not meant to write, to see whether it did.
constexpr std::uintptr_t kWordMark = 0x5A5A5A5Au;

// The library is held by a shared_ptr because make passes it to each ModuleObject it builds.
struct Exports {
    std::shared_ptr<SharedLibrary> library;
    GetModulePropertiesFunction getProperties = nullptr;
    MakeModuleFunction make = nullptr;
};

// Says which export a check depends on. A missing export outside that need is not reported.
enum class Needs { Both, Properties, Make };

// The library and its exports. entry-points fails when either is missing; the other checks
// cannot run when one they need is.
Exports bindExports(const std::string& path, Needs needs, bool failIfMissing) {
    Exports exports;
    try {
        exports.library = std::make_shared<SharedLibrary>(path);
    } catch (const HostError& error) {
        // entry-points reports a load failure as its own failure. Every other check is marked as
        // blocked by the load instead.
        if (failIfMissing) fail(error.what());
        blockedByLoad(error.what());
    }
    // Both symbols are always looked up, but a null one is listed as missing only when needs asks
    // for it.
    exports.getProperties =
        reinterpret_cast<GetModulePropertiesFunction>(exports.library->symbol(kGetModulePropertiesExport));
    exports.make = reinterpret_cast<MakeModuleFunction>(exports.library->symbol(kMakeModuleExport));
    std::vector<std::string> missing;
    if (exports.getProperties == nullptr && needs != Needs::Make)
        missing.push_back(kGetModulePropertiesExport);
    if (exports.make == nullptr && needs != Needs::Properties) missing.push_back(kMakeModuleExport);
    if (!missing.empty()) {
        // Joins one or two quoted export names for the message.
        const std::string names =
            missing.size() == 2 ? "'" + missing[0] + "' and '" + missing[1] + "'" : "'" + missing[0] + "'";
        // Checks other than entry-points leave the missing-export failure to it and name what they
        // needed.
        if (!failIfMissing) blocked("exports.entry-points", "needs the export " + names);
        fail("no export " + names + "; a module library exports both getModuleProperties and makeModule");
    }
    return exports;
}

// Presets every word to the mark, with the three texts as a pointer equal to it, so a word the
// call never wrote still reads as the mark.
ModuleProperties markedProperties() {
    ModuleProperties props;
    const auto* mark = reinterpret_cast<const char*>(kWordMark);
    props.displayName = mark;
    props.moduleId = mark;
    props.aboutText = mark;
    props.hostWords[0] = kWordMark;
    props.hostWords[1] = kWordMark;
    props.sdkVersion = 0;
    return props;
}

std::string hex(std::uintptr_t word) {
    // Room for "0x", two hex digits per byte of the word and the terminating null: 19 chars for an
    // 8-byte word.
    char text[2 + 2 * sizeof word + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(word));
    return text;
}

// Keeps each text's pointer and a copy of its characters, so a later read shows whether a text
// moved or changed in place.
struct PropertyTexts {
    const char* pointers[3];
    std::string texts[3];
};

const char* const kPropertyWordNames[3] = {"displayName", "moduleId", "aboutText"};

// getModuleProperties(index), marked so that a crash in it is the library's, not modhost's.
int callProperties(const Exports& exports, int index, ModuleProperties* props) {
    const CallMarker call(exports.library->path().c_str(), "getModuleProperties");
    return exports.getProperties(index, props);
}

// Reads index 0 into marked properties. It requires the answer 1, the SDK version in word 5, host
// words 3 and 4 untouched, and three text pointers that are neither null nor the mark, then copies
// the texts.
PropertyTexts readIndexZero(const Exports& exports) {
    ModuleProperties props = markedProperties();
    const int answer = callProperties(exports, 0, &props);
    if (answer != 1) fail("getModuleProperties(0) answered " + std::to_string(answer) + " instead of 1");
    if (props.sdkVersion != kSdkVersion) {
        fail("getModuleProperties(0) set word 5 to " + std::to_string(props.sdkVersion) + " instead of " +
             std::to_string(kSdkVersion));
    }
    for (int word = 0; word < 2; ++word) {
        if (props.hostWords[word] != kWordMark) {
            fail("getModuleProperties(0) wrote word " + std::to_string(word + 3) + " (" +
                 hex(props.hostWords[word]) + "), which is the host's");
        }
    }
    PropertyTexts texts{{props.displayName, props.moduleId, props.aboutText}, {}};
    for (int word = 0; word < 3; ++word) {
        const char* text = texts.pointers[word];
        // A pointer equal to the mark means the module left that word as it was preset.
        if (text == nullptr || reinterpret_cast<std::uintptr_t>(text) == kWordMark) {
            fail(std::string("getModuleProperties(0) left word ") + std::to_string(word) + " (" +
                 kPropertyWordNames[word] + ") " + (text == nullptr ? "null" : "unwritten"));
        }
        texts.texts[word] = text;
    }
    // Only the display name must be non-empty. The id and the about text may be empty strings.
    if (texts.texts[0].empty()) fail("getModuleProperties(0) gave an empty display name");
    return texts;
}

void expectSameTexts(const PropertyTexts& before, const PropertyTexts& after, const char* when) {
    for (int word = 0; word < 3; ++word) {
        // A text fails if either its address or its characters differ from the first read.
        if (before.pointers[word] != after.pointers[word] || before.texts[word] != after.texts[word]) {
            fail(std::string("the ") + kPropertyWordNames[word] + " text moved or changed " + when +
                 "; texts are static constants of the library");
        }
    }
}

// Checks the audio record word by word: the magic, the version, the host handle it was given, a
// non-null object, a zero word 4, non-null dispatch, process and event entries, and zero words 8
// to 11.
void expectAudioHandle(ModuleHandle* made, void* hostHandle, const char* call) {
    if (made == nullptr) fail(std::string(call) + " answered null; kind 1 must give an audio-side object");
    if (made->magic != kAudioHandleMagic) {
        fail(std::string(call) + " gave a record whose word 0 is " + hex(made->magic) +
             ", not the audio magic " + hex(kAudioHandleMagic));
    }
    // Once the magic matches, the record is reread as an AudioModuleHandle to reach words 1 to 11.
    const auto* handle = reinterpret_cast<const AudioModuleHandle*>(made);
    if (handle->version != kHandleVersion)
        fail(std::string(call) + ": handle word 1 (version) is " + std::to_string(handle->version));
    if (handle->hostHandle != hostHandle)
        fail(std::string(call) + ": handle word 2 is not the host handle given");
    if (handle->object == nullptr) fail(std::string(call) + ": handle word 3 (the object) is null");
    if (handle->reserved4 != 0)
        fail(std::string(call) + ": handle word 4 is " + hex(handle->reserved4) + ", not 0");
    if (handle->dispatch == nullptr || handle->process == nullptr || handle->event == nullptr) {
        fail(std::string(call) + ": a handle entry (dispatch, process or event, words 5 to 7) is null");
    }
    for (std::uintptr_t word : handle->reserved8) {
        if (word != 0) fail(std::string(call) + ": handle words 8 to 11 are not all 0");
    }
}

// Unlike the audio check, this one has no null test; makeModule calls it only after seeing a
// non-null handle.
void expectGuiHandle(ModuleHandle* made, void* hostHandle, const char* call) {
    if (made->magic != kGuiHandleMagic) {
        fail(std::string(call) + " gave a record whose word 0 is " + hex(made->magic) +
             ", not the user-interface magic " + hex(kGuiHandleMagic));
    }
    const auto* handle = reinterpret_cast<const GuiModuleHandle*>(made);
    if (handle->version != kHandleVersion)
        fail(std::string(call) + ": handle word 1 (version) is " + std::to_string(handle->version));
    // The user-interface record puts dispatch in word 2 and the host handle in word 3, whereas the
    // audio record keeps the host handle in word 2.
    if (handle->dispatch == nullptr) fail(std::string(call) + ": handle word 2 (dispatch) is null");
    if (handle->hostHandle != hostHandle)
        fail(std::string(call) + ": handle word 3 is not the host handle given");
    if (handle->object == nullptr) fail(std::string(call) + ": handle word 4 (the object) is null");
    for (std::uintptr_t word : handle->reserved5) {
        if (word != 0) fail(std::string(call) + ": handle words 5 to 9 are not all 0");
    }
}

// makeModule(index, kind) as it answered, held so that it is closed however the check ends.
ModuleObject make(const Exports& exports, int index, int kind, HostCallback callback, void* hostHandle) {
    ModuleHandle* made = nullptr;
    {
        // The marker covers only the library call, so wrapping the answer in a ModuleObject below
        // is not attributed to the library.
        const CallMarker call(exports.library->path().c_str(), "makeModule");
        made = exports.make(index, kind, callback, hostHandle);
    }
    // Any kind other than the user-interface one is wrapped as audio, including bad kinds such as
    // 0 or -1.
    const ModuleKind asked = kind == static_cast<int>(ModuleKind::Gui) ? ModuleKind::Gui : ModuleKind::Audio;
    return ModuleObject(exports.library, made, asked);
}

// Open must answer 0 and close must answer 1, the same close answer that expectClosed requires in
// the event checks.
void openAndClose(ModuleObject& made, const char* what) {
    const HostResult opened = made.dispatchOpcode(0);
    if (opened != 0)
        fail(std::string("dispatch 0 (open) of ") + what + " answered " + std::to_string(opened) +
             " instead of 0");
    const HostResult closed = made.close();
    if (closed != 1)
        fail(std::string("dispatch 1 (close) of ") + what + " answered " + std::to_string(closed) +
             " instead of 1");
}
} // namespace

// Loading the library and finding both exports is the whole check; bindExports reports any
// failure.
void entryPoints(CheckContext& context) {
    const Exports exports = bindExports(context.libraryPath(), Needs::Both, true);
    (void)exports;
}

void properties(CheckContext& context) {
    const Exports exports = bindExports(context.libraryPath(), Needs::Properties, false);
    // Index 0 is read twice, and the second read must give the same pointers and characters as the
    // first.
    const PropertyTexts first = readIndexZero(exports);
    expectSameTexts(first, readIndexZero(exports), "between two calls");

    for (int index : kBadIndices) {
        ModuleProperties props = markedProperties();
        const int answer = callProperties(exports, index, &props);
        const std::string call = "getModuleProperties(" + std::to_string(index) + ")";
        if (answer != 0)
            fail(call + " answered " + std::to_string(answer) + "; indices other than 0 answer 0");
        if (props.sdkVersion != kSdkVersion)
            fail(call + " did not set word 5 to " + std::to_string(kSdkVersion));
        // Words 0 to 4 are gathered as integers so that the text pointers compare against the mark
        // the same way the host words do.
        const std::uintptr_t words[5] = {reinterpret_cast<std::uintptr_t>(props.displayName),
                                         reinterpret_cast<std::uintptr_t>(props.moduleId),
                                         reinterpret_cast<std::uintptr_t>(props.aboutText),
                                         props.hostWords[0], props.hostWords[1]};
        for (int word = 0; word < 5; ++word) {
            if (words[word] != kWordMark)
                fail(call + " wrote word " + std::to_string(word) + "; it writes word 5 only");
        }
    }

    // The texts outlive the objects of the library.
    ModuleObject made;
    Host quiet;
    if (exports.make != nullptr) made = make(exports, 0, static_cast<int>(ModuleKind::Audio), &Host::entry, &quiet);
    // The second comparison runs only when an audio object was made and then closed, which shows
    // the texts outlive it.
    if (made.isAudio()) {
        made.close();
        expectSameTexts(first, readIndexZero(exports), "after an object was created and closed");
    }
    context.note("\"" + first.texts[0] + "\"");
}

void makeModule(CheckContext& context) {
    const Exports exports = bindExports(context.libraryPath(), Needs::Make, false);
    Host hostHandles[2]; // quiet hosts; two, to tell the handles' host words apart
    // Every bad index is tried for both kinds. Each answer is held in a temporary ModuleObject
    // that goes out of scope straight away.
    for (int kind : {1, 2}) {
        for (int index : kBadIndices) {
            if (make(exports, index, kind, &Host::entry, &hostHandles[0]).handle() != nullptr) {
                fail("makeModule(" + std::to_string(index) + ", " + std::to_string(kind) +
                     ") answered an object; indices other than 0 answer null");
            }
        }
    }
    for (int kind : kBadKinds) {
        if (make(exports, 0, kind, &Host::entry, &hostHandles[0]).handle() != nullptr) {
            fail("makeModule(0, " + std::to_string(kind) + ") answered an object; only kinds 1 and 2 exist");
        }
    }

    // Each of the two audio objects is given its own Host, so word 2 of each handle must match the
    // host it was made with, and the two handles must differ.
    ModuleObject audio[2];
    for (int i = 0; i < 2; ++i) {
        audio[i] = make(exports, 0, static_cast<int>(ModuleKind::Audio), &Host::entry, &hostHandles[i]);
        expectAudioHandle(audio[i].handle(), &hostHandles[i], "makeModule(0, 1)");
    }
    if (audio[0].handle() == audio[1].handle()) fail("two calls of makeModule(0, 1) gave the same handle");
    for (ModuleObject& made : audio) openAndClose(made, "an audio-side object");
    // The audio side may be given no host callback at all; its requests then answer 0.
    ModuleObject unhosted = make(exports, 0, static_cast<int>(ModuleKind::Audio), nullptr, &hostHandles[0]);
    expectAudioHandle(unhosted.handle(), &hostHandles[0], "makeModule(0, 1) without a host callback");
    openAndClose(unhosted, "an audio-side object without a host callback");

    ModuleObject gui[2];
    // A null first answer means the module has no user-interface side and ends the loop. A null
    // answer only on the second call is a failure.
    for (int i = 0; i < 2; ++i) {
        gui[i] = make(exports, 0, static_cast<int>(ModuleKind::Gui), &Host::entry, &hostHandles[i]);
        if (gui[i].handle() == nullptr) {
            if (i == 1) fail("makeModule(0, 2) answered an object once and null the second time");
            break;
        }
        expectGuiHandle(gui[i].handle(), &hostHandles[i], "makeModule(0, 2)");
    }
    // Without a user-interface side the check ends here with a note, having checked the audio side
    // alone.
    if (gui[0].handle() == nullptr) {
        context.note("no user-interface side");
        return;
    }
    // Two user-interface objects made with different hosts must be distinct records, just as the
    // audio ones must be.
    if (gui[0].handle() == gui[1].handle()) fail("two calls of makeModule(0, 2) gave the same handle");
    for (ModuleObject& made : gui) openAndClose(made, "a user-interface-side object");
    context.note("both kinds");
}

} // namespace host::checks
