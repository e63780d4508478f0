/*
 * Both constructors pass their text to std::runtime_error, whose what() returns it.
 */
#include "platform/CFormatException.h"

CFormatException::CFormatException() : std::runtime_error(DefaultMessage) {}

CFormatException::CFormatException(const std::string& message) : std::runtime_error(message) {}
