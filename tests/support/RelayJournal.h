// What the relay probe fixture (tests/fixtures/RelayProbe.cpp) wrote down, read through its
// extra exports from the same file, so from the same loaded copy the host runs.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "host/loader/SharedLibrary.h"
#include "framework/ModuleAbi.h"

class RelayJournal {
public:
    explicit RelayJournal(const char* libraryFile) : library(libraryFile) {
        read = reinterpret_cast<const char*(MODULE_ABI*)()>(library.symbol("probeJournal"));
        clear = reinterpret_cast<void(MODULE_ABI*)()>(library.symbol("probeJournalClear"));
    }
    // The lines since the last take, which are then forgotten.
    std::vector<std::string> take() {
        std::vector<std::string> lines;
        std::istringstream text(read());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        clear();
        return lines;
    }

private:
    host::SharedLibrary library;
    const char* (MODULE_ABI* read)() = nullptr;
    void (MODULE_ABI* clear)() = nullptr;
};
