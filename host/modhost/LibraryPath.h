// Where modhost looks for the LIBRARY a person names on the command line.
#pragma once

#include <string>

namespace host {

// `argument` itself when it names a file; otherwise, for a name without the platform's suffix
// (".so" or ".dll"), that name with the suffix, first as given and then, for a bare name, in
// the program's own folder. When nothing exists the argument comes back unchanged, so that
// loading it reports the missing file under the name the person gave.
std::string resolveLibraryPath(const std::string& argument);

} // namespace host
