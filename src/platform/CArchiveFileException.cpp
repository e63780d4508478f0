#include "platform/CArchiveFileException.h"

#include <system_error>

namespace
{
std::string MakeMessage(const std::string& action, const std::filesystem::path& path, int error)
{
    std::string message = "Could not " + action + " the file \"" + path.string() + "\"";
    if (error != 0)
    {
        message += ": ";
        message += std::generic_category().message(error);
    }
    message += ".";
    return message;
}
} // namespace

CArchiveFileException::CArchiveFileException(const std::string& action, const std::filesystem::path& path,
                                             int error)
    : std::runtime_error(MakeMessage(action, path, error)), m_Path(path), m_Error(error)
{
}
