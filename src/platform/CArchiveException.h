#pragma once

#include <stdexcept>

// An archive whose bytes do not make sense: the file ends early, or an object tag names a class,
// schema or index that cannot be used. The user only ever sees one text for all of these, because
// the causes mean nothing to someone who just wants to open a song; the cause is kept for the tests
// and for anybody debugging a damaged file.
class CArchiveException : public std::runtime_error
{
public:
    enum class Cause
    {
        EndOfFile,
        BadClass,
        BadSchema,
        BadIndex,
        BadCount,
        // A section or chunk after the version 4 records that is damaged or names nothing.
        BadSection,
    };

    static constexpr const char* UserMessage = "Unexpected file format.";

    explicit CArchiveException(Cause cause);

    Cause GetCause() const noexcept { return m_Cause; }

private:
    Cause m_Cause;
};
