// A fresh load of a library is a copy with statics of its own, and the copy goes on every way
// out: after the load, and for a process that crashed before, when the next one makes a copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/base/FilePath.h"
#include "host/base/Platform.h"
#include "host/validate/AudioProbe.h"
#include "host/validate/FreshLibrary.h"

namespace validatetest {
namespace {
namespace fs = std::filesystem;

class FreshLibraryFolder : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("modhost-fresh-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
        const fs::path original = host::pathFromUtf8(FIXTURE_PLAIN_GAIN_LIBRARY);
        library = folder / original.filename();
        fs::copy_file(original, library);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void plant(const std::string& name) { std::ofstream(folder / name) << "left behind"; }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            found.insert(host::utf8FromPath(entry.path().filename()));
        return found;
    }

    fs::path folder;
    fs::path library;
};

TEST_F(FreshLibraryFolder, LeavesOnlyTheCopiesOfProcessesThatStillRun) {
    const std::string ownName = library.filename().string();
    // No process has this number: above the largest Linux gives, far above those Wine gives.
    const std::string ended = ".modhost-fresh-4194305-1-" + ownName;
    const std::string running = ".modhost-fresh-" + std::to_string(host::currentProcessId()) + "-999-" + ownName;
    plant(ended);
    plant(running);
    {
        const host::FreshLibrary fresh(host::utf8FromPath(library));
        host::AudioProbe probe(fresh.library());
        EXPECT_EQ(probe.close(), 1);
    }
    EXPECT_EQ(names(), (std::set<std::string>{ownName, running}));
}

} // namespace
} // namespace validatetest
