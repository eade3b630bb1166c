// Base class of every audio-side module object (kind 1).
#pragma once

#include <cstdint>

#include "Event.h"
#include "ModuleAbi.h"
#include "ModuleHandle.h"
#include "PinProperties.h"
#include "Plug.h"
#include "ProcessFunctionRecord.h"

class AudioModuleBase {
public:
    // [main thread] stores the callback and fills the handle; nothing is sent to the host.
    AudioModuleBase(HostCallback hostCallback, void* hostHandle);
    virtual ~AudioModuleBase();
    AudioModuleBase(const AudioModuleBase&) = delete;
    AudioModuleBase& operator=(const AudioModuleBase&) = delete;

    // ---- hooks, in the slot order of the boundary; every default does nothing ----
    virtual void onPlugStateChange(Plug& plug);
    virtual void handleEvent(Event* event);
    virtual HostResult dispatch(int opcode, int index, int value, void* ptr, float opt);
    virtual void open();
    virtual void close();
    virtual void reservedHook(int, int);
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int size);
    virtual float getSampleRate();
    virtual int getBlockSize();
    virtual bool getPinProperties(int pinIndex, PinProperties* out);
    virtual bool reservedQueryA(int);
    virtual bool reservedQueryB(int);
    virtual void onOpcode8();
    virtual void onOpcode8Count(int count);
    virtual void onEventType2(int time, int value, short value2);
    virtual void onOpcode12(int value, int index, void* ptr);

    // What makeModule returns.
    AudioModuleHandle* moduleHandle() { return &handle; }

    // ---- operations for derived modules ----
    Plug& plug(int i) { return plugs[i]; } // i below plugCount()
    int plugCount() const { return plugTableSize; }
    // True when plug `i` exists and a pin described it: safe to read and transmit.
    bool hasPlug(int i) const {
        return i >= 0 && i < plugTableSize && plugs[i].isInitialised();
    }

    // [any entry] installs `fn`; request 22 only when something changed.
    void setProcessFunction(ProcessFunction fn, int w1, int w2, int w3);
    ProcessFunctionRecord getProcessFunction() const { return processFunction; }
    int sampleClock();
    HostResult callHost(int opcode, int index, int value, void* ptr, float opt);

    // Helpers neither module uses.
    HostResult transmitAlt(int plugIndex, int clock, int plugState); // request 4, as transmit
    bool queryPlug(int plugIndex);                                  // request 1 answered non-zero
    // The sample of an audio plug's buffer at the clock (request 3) less the plug's position
    // (request 8); 0 for a plug that is not audio or a position outside the block.
    float currentSample(int plugIndex);
    HostResult queueEvent(int time, int type, int value, int value2, std::intptr_t target);
    using DeferredCall = void(MODULE_ABI*)(AudioModuleBase* module);
    HostResult queueDeferredCall(int time, DeferredCall call);

    static void MODULE_ABI doNothing(void* object, int sampleOffset, int sampleCount);

protected:
    HostCallback hostCallback; // may be null: every host request then answers 0
    AudioModuleHandle handle;
    float sampleRate = 44100.0f;
    int blockSize = 1024;
    Plug* plugs = nullptr; // owned; built by open
    ProcessFunctionRecord processFunction;

private:
    void buildPlugTable();
    void deliverStateChange(int plugIndex, int plugState);

    static HostResult MODULE_ABI dispatchEntry(ModuleHandle* h, int opcode, int index, int value,
                                        void* ptr, float opt);
    static void MODULE_ABI eventEntry(void* object, Event* event);

    int plugTableSize = 0;
};
