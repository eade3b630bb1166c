// The streams a subcommand reads and writes, so that tests can run it on strings.
#pragma once

#include <iosfwd>

namespace host {

struct CommandIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; // progress bars only go to a terminal
};

// std::cin, std::cout and std::cerr, with the terminal test made for standard error.
CommandIo standardIo();

} // namespace host
