/*
 * Probes each object kind by making it against its own quiet Host, closing it again at once, and
 * reporting which kinds came back non-null.
 */
#include "ObjectKinds.h"

#include "Host.h"

namespace host {
namespace {
bool offers(const ModuleLibrary& library, ModuleKind kind) {
    // A fresh host per probe, so one kind's requests leave nothing stored for the next.
    Host quiet;
    ModuleObject made = library.makeIfOffered(kind, &Host::entry, &quiet);
    if (made.handle() == nullptr) return false;
    made.close(); // opened first, as the contract orders
    return true;
}
} // namespace

ObjectKinds offeredKinds(const ModuleLibrary& library) {
    return ObjectKinds{offers(library, ModuleKind::Audio), offers(library, ModuleKind::Gui)};
}

} // namespace host
