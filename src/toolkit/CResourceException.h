#pragma once

#include <stdexcept>
#include <string>

// A resource the program asked for is not among its resources: the counterpart of the framework's
// resource error. Image loads absorb it; anything else lets it reach the command that started the work.
class CResourceException : public std::runtime_error
{
public:
    explicit CResourceException(const std::string& message) : std::runtime_error(message) {}
};
