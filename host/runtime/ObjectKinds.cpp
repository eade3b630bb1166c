#include "ObjectKinds.h"

#include "QuietHost.h"

namespace host {
namespace {
bool offers(const ModuleLibrary& library, ModuleKind kind) {
    ModuleObject made = library.makeIfOffered(kind, &quietHostCallback, nullptr);
    if (made.handle() == nullptr) return false;
    made.close(); // opened first, as the contract orders
    return true;
}
} // namespace

ObjectKinds offeredKinds(const ModuleLibrary& library) {
    return ObjectKinds{offers(library, ModuleKind::Audio), offers(library, ModuleKind::Gui)};
}

} // namespace host
