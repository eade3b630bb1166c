// The session the environment checks run every call of through a gate: what the host tells the
// audio object is what a host tells it, in the framework's own plug states.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "host/loader/ModuleLibrary.h"
#include "host/loader/SharedLibrary.h"
#include "host/runtime/ModuleInstance.h"
#include "host/validate/GatedSession.h"
#include "framework/ModuleAbi.h"
#include "framework/Plug.h"

namespace validatetest {
namespace {

class PlainGate final : public host::EntryGate {
public:
    HostResult pass(const host::EntryCall& call) override { return host::callEntry(call); }
};

// The plug states the relay probe was sent, a run of equal ones written once.
std::vector<int> deliveredStates(const std::string& journal) {
    static const std::regex event("audio event plug=[0-9]+ state=(-?[0-9]+)");
    std::vector<int> states;
    for (auto it = std::sregex_iterator(journal.begin(), journal.end(), event); it != std::sregex_iterator(); ++it) {
        const int state = std::stoi((*it)[1]);
        if (states.empty() || states.back() != state) states.push_back(state);
    }
    return states;
}

TEST(GatedSession, TellsTheInputsStreamingThenStaticAtEachRate) {
    const host::ModuleLibrary library(FIXTURE_RELAY_PROBE_LIBRARY);
    host::InstanceOptions options;
    options.logCapacity = 0;
    const host::ModuleInstance described(library, options);
    const auto code = std::make_shared<const host::SharedLibrary>(FIXTURE_RELAY_PROBE_LIBRARY);
    const auto journal = reinterpret_cast<const char*(MODULE_ABI*)()>(code->symbol("probeJournal"));
    const auto clear = reinterpret_cast<void(MODULE_ABI*)()>(code->symbol("probeJournalClear"));
    ASSERT_TRUE(journal != nullptr && clear != nullptr);
    clear();
    PlainGate gate;
    host::runGatedSession(code, described.pins(), gate, 1);
    EXPECT_EQ(deliveredStates(journal()),
              (std::vector<int>{kPlugStreaming, kPlugStatic, kPlugStreaming, kPlugStatic}))
        << journal();
}

} // namespace
} // namespace validatetest
