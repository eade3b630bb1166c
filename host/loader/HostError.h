// The one exception the host throws: a single sentence naming the thing and the way out.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& sentence) : std::runtime_error(sentence) {}
};

} // namespace host
