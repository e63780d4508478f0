/*
 * Gives every archive error the same text, whatever its cause.
 */
#include "platform/CArchiveException.h"

CArchiveException::CArchiveException(Cause cause) : std::runtime_error(UserMessage), m_Cause(cause) {}
