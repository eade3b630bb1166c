#include "CommandIo.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

CommandIo standardIo() {
#ifdef _WIN32
    const bool terminal = ::_isatty(::_fileno(stderr)) != 0;
#else
    const bool terminal = ::isatty(::fileno(stderr)) != 0;
#endif
    return CommandIo{std::cin, std::cout, std::cerr, terminal};
}

} // namespace host
