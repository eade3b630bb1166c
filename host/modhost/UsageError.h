// A mistake on the command line (exit code 2), as opposed to a job that failed (HostError, 1).
#pragma once

#include "host/loader/HostError.h"

namespace host {

class UsageError : public HostError {
public:
    using HostError::HostError;
};

} // namespace host
