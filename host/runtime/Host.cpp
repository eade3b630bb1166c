#include "Host.h"

#include <cstring>
#include <optional>

#include "ListTextAnswer.h"
#include "host/loader/CallMarker.h"
#include "host/loader/HandleRegistry.h"
#include "host/base/Utf16.h"
#include "framework/Opcodes.h"

// A module calls the host back with the stack as it has it: the host realigns it on the way in,
// so that only the module's own code runs on a stack the module misaligned. Both builds are x86,
// where the attribute exists (on x86-64 the stack is aligned already).
#define HOST_ENTRY_REALIGNS __attribute__((force_align_arg_pointer))

namespace host {
namespace {
const char kNoText[] = "";

RequestSide sideOf(ModuleKind kind) { return kind == ModuleKind::Audio ? RequestSide::Audio : RequestSide::Gui; }
} // namespace

Host::Host(const HostOptions& given) : options(given), requestLog(given.logCapacity) {
    pending.reserve(kMaxChangesPerCall);
}

Host::Host(const HostOptions& given, const PinTable& pins) : Host(given) { setPins(pins); }

// The caller is known by its address alone: nothing is read through a word that may not be a
// handle at all.
HOST_ENTRY_REALIGNS HostResult MODULE_ABI Host::entry(ModuleHandle* caller, int opcode, int index, int value,
                                                      void* ptr, float opt) noexcept {
    // Nothing may leave through the module's frames: a failure answers 0.
    try {
        const MarkedCall under = markedCall();
        const std::optional<RegisteredHandle> called = registeredHandle(under.object);
        if (const std::optional<RegisteredHandle> known = registeredHandle(caller)) {
            auto* self = static_cast<Host*>(known->hostHandle);
            // Inside a call into an object, the handle of an object of another host is not the caller's.
            if (called && called->hostHandle != known->hostHandle) {
                if (auto* host = static_cast<Host*>(called->hostHandle)) {
                    host->refuse(HostRequest{sideOf(called->kind), opcode, index, value, ptr, opt}, caller);
                }
                return 0;
            }
            if (self == nullptr) return 0;
            return self->answer(HostRequest{sideOf(known->kind), opcode, index, value, ptr, opt});
        }
        if (under.object == nullptr && under.makingFor != nullptr) {
            // From inside makeModule, before there is a handle to know: what an object being made gets.
            auto* self = static_cast<Host*>(under.makingFor);
            const RequestSide side = sideOf(static_cast<ModuleKind>(under.makingKind));
            return self->answer(HostRequest{side, opcode, index, value, ptr, opt});
        }
        // Any other word is refused; the host of the object being called hears of it.
        if (called) {
            if (auto* host = static_cast<Host*>(called->hostHandle)) {
                host->refuse(HostRequest{sideOf(called->kind), opcode, index, value, ptr, opt}, caller);
            }
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

void Host::refuse(const HostRequest& request, const void* word) {
    ++refusals;
    if (options.watcher != nullptr) options.watcher->refused(request, word);
}

void Host::attach(AudioInstance& object) {
    audio = &object;
    setPins(object.pins());
}

void Host::setPins(const PinTable& table) {
    pinTable = table;
    store = PinStore(pinTable);
    pinRoutes = PinRoutes(pinTable);
}

void Host::attach(GuiInstance& object) { gui = &object; }

HostResult Host::answer(const HostRequest& request) {
    const std::size_t logged = requestLog.record({request.side, request.opcode, request.index, request.value,
                                                  reinterpret_cast<std::intptr_t>(request.ptr), request.opt});
    if (options.watcher != nullptr) options.watcher->requested(request);
    const HostResult answer = request.side == RequestSide::Audio ? answerAudio(request) : answerGui(request);
    requestLog.answered(logged, answer);
    return answer;
}

// An object the host does not hold (being made, or closed) gets what the quiet host answers.
HostResult Host::answerAudio(const HostRequest& request) {
    const auto opcode = static_cast<AudioHostRequest>(request.opcode);
    if (opcode == AudioHostRequest::Transmit || opcode == AudioHostRequest::TransmitAlt) {
        return takeTransmission(request);
    }
    if (audio == nullptr || audio->isClosed()) return 0;
    return audio->answer(request.opcode, request.index, request.value, request.ptr, request.opt);
}

HostResult Host::takeTransmission(const HostRequest& request) {
    // The clock the object gave travels in the pointer argument.
    Transmission sent{-1, request.index, request.value,
                      static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(request.ptr)), PinValue{}};
    const bool live = audio != nullptr && !audio->isClosed();
    if (live) sent.pin = pinTable.pinOfPlug(request.index);
    if (sent.pin >= 0) {
        PinSlot& slot = store[sent.pin];
        // The member is read now: the object may change it again before the change is routed.
        sent.value = audio->readMember(sent.pin);
        if (pinTable[sent.pin].dataType == PinDataType::Audio) sent.value.real = slot.value.real;
        slot.latest = sent;
        ++slot.transmissions;
    }
    if (options.watcher != nullptr) options.watcher->transmitted(sent);
    if (sent.pin < 0) return 0;
    stored(sent.pin, sent.value, sent.state, Origin::Audio);
    return 1;
}

HostResult Host::answerGui(const HostRequest& request) {
    const int pin = request.index;
    const bool known = store.contains(pin) && !(gui != nullptr && gui->isClosed());
    switch (static_cast<GuiHostRequest>(request.opcode)) {
    case GuiHostRequest::SetText:
        if (!known || request.ptr == nullptr) return 0; // a null text is no text
        store[pin].text = static_cast<const char*>(request.ptr);
        return 1;
    case GuiHostRequest::GetText:
        return reinterpret_cast<HostResult>(known ? store[pin].text.c_str() : kNoText);
    case GuiHostRequest::GetValue: {
        if (request.ptr == nullptr) return 0;
        const PinValue current = known ? store[pin].value : PinValue{};
        const PinDataType type = known ? pinTable[pin].dataType : PinDataType::Integer;
        // Float pins as floats (audio pins: their constant); everything else as a whole int32.
        if (holdsReal(type)) {
            std::memcpy(request.ptr, &current.real, sizeof current.real);
        } else {
            std::memcpy(request.ptr, &current.integer, sizeof current.integer);
        }
        return known ? 1 : 0;
    }
    case GuiHostRequest::SetValue: {
        // An audio pin's value is its buffer, which only the host fills.
        if (!known || pinTable[pin].dataType == PinDataType::Audio) return 0;
        const bool isFloat = pinTable[pin].dataType == PinDataType::Float;
        stored(pin, isFloat ? PinValue::ofFloat(request.opt) : PinValue::ofInteger(request.value), kPlugChangedOnce,
               Origin::Gui);
        return 1;
    }
    case GuiHostRequest::ListText:
        return answerListText(known ? std::u16string_view(store[pin].listText) : std::u16string_view(),
                              request.value, request.ptr);
    default:
        return 0; // 8, 18, 19 and 20: nothing the host offers
    }
}

void Host::change(int pin, PinValue value, std::int32_t plugState) {
    if (!pinTable.contains(pin)) return;
    stored(pin, value, plugState, Origin::Host);
}

// Stored at once, so that an object reads back what it wrote; delivered as the host is told to.
void Host::stored(int pin, PinValue value, std::int32_t plugState, Origin origin) {
    value = PinStore::normalised(pinTable[pin].dataType, value);
    store[pin].value = value;
    const PendingChange change{pin, value, plugState, origin};
    switch (options.delivery) {
    case ChangeDelivery::Kept:
        return;
    case ChangeDelivery::AtOnce:
        deliver(change);
        return;
    case ChangeDelivery::Queued:
        if (pending.size() == pending.capacity()) {
            ++dropped; // never grows: this may be the audio thread
            return;
        }
        pending.push_back(change);
        // A change the host makes outside any call is routed now; one an object makes waits
        // for the outermost call, even when the object asks from outside the host's calls.
        if (origin == Origin::Host && !busy) {
            const Busy routing(*this);
            routeQueued();
        }
        return;
    }
}

void Host::routeQueued() {
    int routed = 0;
    while (nextPending < pending.size()) {
        if (routed == kMaxChangesPerCall) {
            dropped += static_cast<long>(pending.size() - nextPending);
            break;
        }
        const PendingChange change = pending[nextPending++];
        ++routed;
        try {
            deliver(change);
        } catch (...) {
            ++dropped; // a module that broke the contract on the way; the rest still goes
        }
    }
    pending.clear();
    nextPending = 0;
}

void Host::deliver(const PendingChange& change) {
    const PinInfo& info = pinTable[change.pin];
    // What the audio object sent itself is in its member already and goes nowhere back.
    if (change.origin != Origin::Audio && audio != nullptr) {
        audio->writeMember(change.pin, change.value);
        if (pinRoutes.uiWriteReachesAudio(change.pin)) {
            call([&] { audio->deliver(info.plug, change.plugState); });
        }
    }
    if (pinRoutes.notifiesUi(change.pin)) {
        if (options.delivery == ChangeDelivery::AtOnce) {
            tellGuiAtOnce(change.pin);
        } else if (gui != nullptr && change.origin != Origin::Gui) {
            call([&] { gui->notifyPinChanged(change.pin); });
        }
    }
    const int uiInput = change.origin == Origin::Audio ? pinRoutes.uiInputFedBy(change.pin) : -1;
    if (uiInput >= 0) stored(uiInput, change.value, change.plugState, Origin::Host);
}

HostResult Host::openGui(bool keepPinValues) {
    HostResult answer = 0;
    if (gui != nullptr) call([&] { answer = gui->open(keepPinValues); });
    guiOpen = gui != nullptr;
    return answer;
}

HostResult Host::closeGui() {
    guiOpen = false;
    HostResult answer = 0;
    if (gui != nullptr) call([&] { answer = gui->close(); });
    return answer;
}

HostResult Host::dispatchToGui(int opcode, int index, int value, void* ptr, float opt) {
    HostResult answer = 0;
    if (gui != nullptr) call([&] { answer = gui->dispatchOpcode(opcode, index, value, ptr, opt); });
    return answer;
}

void Host::closeObjects() {
    guiOpen = false;
    {
        // The user-interface object first: while it closes, the audio object can still be reached.
        const Busy closing(*this);
        if (gui != nullptr) gui->close();
        if (audio != nullptr) audio->close();
    }
    // What they changed while closing has no object left to reach.
    pending.clear();
    nextPending = 0;
}

void Host::wireList(int pin, const std::string& listText) {
    if (!pinTable.contains(pin)) return;
    store[pin].wiredList = listText;
    store[pin].listText = utf8ToUtf16(listText);
    if (guiOpen) dispatchToGui(static_cast<int>(GuiDispatch::Opcode11), pin);
}

bool Host::canTellGuiAtOnce() const {
    return gui != nullptr && guiOpen && !gui->isClosed() && tellingDepth < kMaxTellingDepth;
}

void Host::tellGuiAtOnce(int pin) {
    if (gui == nullptr || tellingDepth >= kMaxTellingDepth) return;
    ++tellingDepth;
    try {
        call([&] { gui->notifyPinChanged(pin); });
    } catch (...) {
        --tellingDepth;
        throw;
    }
    --tellingDepth;
}

} // namespace host
