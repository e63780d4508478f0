#pragma once

#include "sound/CWavFile.h"

#include <stdexcept>

// A sample file that could not be loaded. It carries the user message of its result code, so
// whoever started the load can show what() as it is.
class CSampleLoadError : public std::runtime_error
{
public:
    explicit CSampleLoadError(CWavFile::Return code)
        : std::runtime_error(CWavFile::GetMessage(code)), m_code(code)
    {
    }

    CWavFile::Return GetCode() const noexcept { return m_code; }

private:
    CWavFile::Return m_code;
};
