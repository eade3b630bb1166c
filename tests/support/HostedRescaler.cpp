/*
 * Builds a HostedRescaler from either a loaded library's made object or a RescalerAudio linked
 * into this program, then passes it to run, which wraps it in an AudioInstance over the caller's
 * buffers, attaches the host and opens it. A HostError thrown while the object is made or run does
 * not leave the constructor: its message is kept in why.
 */
#include "HostedRescaler.h"

#include <utility>

#include "framework/ModuleLibrary.h"
#include "host/loader/HostError.h"
#include "rescaler/RescalerAudio.h"

HostedRescaler::HostedRescaler(const host::ModuleLibrary& library, float* const (&buffers)[kRescalerPinCount],
                               int capacity)
    : host({.delivery = host::ChangeDelivery::Kept, .watcher = this}) {
    try {
        run(library.makeChecked(ModuleKind::Audio, &host::Host::entry, &host), library.displayName(),
            buffers, capacity);
    } catch (const host::HostError& error) {
        why = error.what();
    }
}

HostedRescaler::HostedRescaler(float* const (&buffers)[kRescalerPinCount], int capacity) : host({.delivery = host::ChangeDelivery::Kept, .watcher = this}) {
    try {
        // Statically linked: no library code to keep loaded.
        run(host::ModuleObject(nullptr, createModule<RescalerAudio>(&host::Host::entry, &host),
                               ModuleKind::Audio),
            "rescaler_core", buffers, capacity);
    } catch (const host::HostError& error) {
        why = error.what();
    }
}

void HostedRescaler::run(host::ModuleObject made, const std::string& moduleName,
                         float* const (&buffers)[kRescalerPinCount], int capacity) {
    // Read before the move into the instance below, after which made is a moved-from object.
    target = made.objectAddress();
    host::AudioOptions options;
    // The block size equals the buffer capacity, so a full block spans each caller buffer exactly.
    options.blockSize = capacity;
    options.honourSleep = false; // every call reaches the process function
    options.buffers.capacity = capacity;
    // Copies the six caller pointers in pin order; the buffers stay the caller's.
    options.buffers.callerBuffers.assign(buffers, buffers + kRescalerPinCount);
    instance.emplace(std::move(made), moduleName, options);
    // Attached before open, so requests made while opening reach requested() too, and the reset
    // below discards them.
    host.attach(*instance);
    instance->open();
    requests = 0; // only what happens while processing counts
}
