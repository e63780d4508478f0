/*
 * Composes the whole message before the base class is constructed, because runtime_error takes its
 * text only then. Both the public constructor and Saving end in the private constructor, which the
 * empty WholeMessage tag keeps apart from the public one.
 */
#include "platform/CArchiveFileException.h"

#include "platform/WriteErrorAdvice.h"

#include <system_error>

namespace
{
std::string MakeMessage(const std::string& action, const std::filesystem::path& path, int error)
{
    std::string message = "Could not " + action + " the file \"" + path.string() + "\"";
    // With error 0 there is no system reason, and the sentence ends after the file name.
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
    : CArchiveFileException(WholeMessage{}, MakeMessage(action, path, error), path, error)
{
}

CArchiveFileException::CArchiveFileException(WholeMessage, const std::string& message,
                                             const std::filesystem::path& path, int error)
    : std::runtime_error(message), m_Path(path), m_Error(error)
{
}

CArchiveFileException CArchiveFileException::Saving(const std::filesystem::path& path, int error)
{
    std::string message = MakeMessage("save", path, error);
    // MakeMessage has already ended its sentence, so the advice needs only a space before it.
    const std::string advice = WriteErrorAdvice(error);
    if (!advice.empty())
        message += " " + advice;
    return CArchiveFileException(WholeMessage{}, message, path, error);
}
