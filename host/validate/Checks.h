// The validator's checks, one function each, grouped by file. Each returns normally to pass
// and ends with fail() or skip() otherwise (CheckContext.h).
#pragma once

#include "CheckContext.h"

namespace host::checks {

// ExportChecks.cpp
void entryPoints(CheckContext& context);
void properties(CheckContext& context);
void makeModule(CheckContext& context);
// ImportChecks.cpp
void imports(CheckContext& context);
// PinChecks.cpp
void pinRecords(CheckContext& context);
void pinsOutOfRange(CheckContext& context);
void defaultTexts(CheckContext& context);
void listTexts(CheckContext& context);
// LifecycleChecks.cpp
void repeatedLifecycle(CheckContext& context);
void manyObjects(CheckContext& context);
// LeakChecks.cpp
void leaks(CheckContext& context);
// ProcessingChecks.cpp
void blockSizes(CheckContext& context);
void sizeAndRateChanges(CheckContext& context);
void outputsWritten(CheckContext& context);
void guardSamples(CheckContext& context);
void inputUntouched(CheckContext& context);
void inPlace(CheckContext& context);
void finiteOutput(CheckContext& context);
// PastBlockChecks.cpp
void readsPastBlock(CheckContext& context);
// EventChecks.cpp
void everyPlugAndState(CheckContext& context);
void badPlugIndex(CheckContext& context);
void unknownEventTypes(CheckContext& context);
void audioDispatchOpcodes(CheckContext& context);
// HostRecordChecks.cpp
void hostRecords(CheckContext& context);
// GuiChecks.cpp
void guiNotifications(CheckContext& context);
void guiReentrant(CheckContext& context);
// RequestChecks.cpp
void ownHandle(CheckContext& context);
// RealtimeChecks.cpp
void realtimeProcess(CheckContext& context);
void realtimeEvents(CheckContext& context);
// StateChecks.cpp
void determinism(CheckContext& context);
void independence(CheckContext& context);
void threads(CheckContext& context);
// StaticDataChecks.cpp
void statics(CheckContext& context);
// PoisonedHeapChecks.cpp
void uninitialised(CheckContext& context);
// EnvironmentChecks.cpp
void floatState(CheckContext& context);
void stackAlignment(CheckContext& context);
// UnloadChecks.cpp
void unloadReload(CheckContext& context);
// CostChecks.cpp
void denormalCost(CheckContext& context);
void realtimeBudget(CheckContext& context);

} // namespace host::checks
