#pragma once

#include "sound/CWavFile.h"

#include <stdexcept>
#include <string>

// A sample file that could not be loaded. It carries the user message of its result code, so
// whoever started the load can show what() as it is. When the file is known, the message ends
// with a blank line and the file's path: the fixed texts never say which of a kit's many samples
// is at fault. A FLAC or AIFF file is called by its own kind in the text.
class CSampleLoadError : public std::runtime_error
{
public:
    explicit CSampleLoadError(CWavFile::Return code, const std::string& path = std::string())
        : std::runtime_error(MakeMessage(code, path)), m_code(code), m_path(path)
    {
    }

    CWavFile::Return GetCode() const noexcept { return m_code; }
    // The file that failed, or empty where a reader raised the error before anyone knew it.
    const std::string& GetPath() const noexcept { return m_path; }

private:
    static std::string MakeMessage(CWavFile::Return code, const std::string& path)
    {
        std::string message = CWavFile::GetMessage(code, path);
        if (!path.empty())
            message += "\n\n" + path;
        return message;
    }

    CWavFile::Return m_code;
    std::string m_path;
};
