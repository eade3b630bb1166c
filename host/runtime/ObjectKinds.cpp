#include "ObjectKinds.h"

#include "QuietHost.h"

namespace host {
namespace {
bool offers(const ModuleLibrary& library, ModuleKind kind) {
    ModuleObject made = library.makeIfOffered(kind, &quietHostCallback, nullptr);
    if (made.handle() == nullptr) return false;
    // Made objects are opened before they are closed, as the contract orders.
    made.dispatchOpcode(kind == ModuleKind::Audio ? static_cast<int>(AudioDispatch::Open)
                                                  : static_cast<int>(GuiDispatch::Open));
    made.close();
    return true;
}
} // namespace

ObjectKinds offeredKinds(const ModuleLibrary& library) {
    return ObjectKinds{offers(library, ModuleKind::Audio), offers(library, ModuleKind::Gui)};
}

} // namespace host
