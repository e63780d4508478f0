#pragma once

#include <stdexcept>
#include <string>

// A record that the archive read correctly but whose version or schema number this program does not
// know. Unlike an archive error, the text tells the user what to do about it.
class CFormatException : public std::runtime_error
{
public:
    static constexpr const char* DefaultMessage =
        "File format not supported. Make sure this is a valid file and you are using the latest version "
        "of brixPulse.";

    CFormatException();
    explicit CFormatException(const std::string& message);
};
