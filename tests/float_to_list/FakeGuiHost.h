// A host for one user-interface-side object: keeps the pin values as 32-bit cells, serves a
// list text, logs every request and can call back into the object as a real host does.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "host/loader/ModuleObject.h"

struct GuiRequest {
    int opcode;
    int index;
    int value;
    std::uint32_t optBits; // opt by its bits, so -0 and NaN count

    bool operator==(const GuiRequest&) const = default;
};
void PrintTo(const GuiRequest& r, std::ostream* os);

// Shorthands for expected logs.
GuiRequest readRequest(int pin);                      // 14
GuiRequest writeRequest(int pin, int value);          // 15, integer
GuiRequest writeFloatRequest(int pin, float value);   // 15, float
GuiRequest listRequest(int pin, int capacity = 1000); // 17 fill

// A list text whose items carry the given values: "i=10,i=20,...".
std::u16string listTextOf(const std::vector<int>& values);

class FakeGuiHost {
public:
    FakeGuiHost() = default;
    ~FakeGuiHost() { close(); }
    FakeGuiHost(const FakeGuiHost&) = delete;
    FakeGuiHost& operator=(const FakeGuiHost&) = delete;

    // Takes an object made with `callback` and this host as hostHandle.
    void attach(host::ModuleObject made);
    // The same for an object of module code linked into the test program.
    void attach(ModuleHandle* handle);
    // Any opcode; close (1) closes the object for good.
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f);
    HostResult open(bool keepPinValues) { return dispatch(0, keepPinValues ? 1 : 0); }
    HostResult notify(int pin) { return dispatch(7, pin); }
    void close();

    void setInt(int pin, std::int32_t v) { cells[pin] = static_cast<std::uint32_t>(v); }
    void setFloat(int pin, float v);
    std::int32_t intAt(int pin) const;
    int writesTo(int pin) const; // requests 15 for `pin` in the log

    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value,
                                          void* ptr, float opt);

    std::vector<GuiRequest> log;
    std::map<int, std::uint32_t> cells;  // what request 14 writes; absent pins read as 0
    std::set<int> floatPins{0, 1, 3};    // request 15 takes these from `opt`
    std::u16string listText;             // served to request 17
    bool terminateListText = true;       // false: fill the whole capacity, no terminator
    bool echoWrites = false;             // answer each request 15 with a notification
    // Request `throwOpcode` for pin `throwPin` throws std::runtime_error (same-module tests only).
    int throwOpcode = -1;
    int throwPin = -1;

private:
    HostResult answer(int opcode, int index, int value, void* ptr, float opt);

    host::ModuleObject object;
    int echoDepth = 0;
};
