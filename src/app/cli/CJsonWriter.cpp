/*
 * Output grows in one string while a stack of open levels remembers whether each is an object and
 * whether it is still empty. Public calls that add a value or open a bracket pass through
 * BeforeValue, which places the comma and line break; inside an object Key has done that already
 * and leaves m_afterKey set for the value that follows. Misordered calls are caught by asserts
 * alone, so a build without them writes malformed text silently.
 */
#include "app/cli/CJsonWriter.h"

#include "platform/Windows1252.h"

#include <cassert>
#include <cstdio>

std::string CJsonWriter::Quote(std::string_view text)
{
    std::string quoted = "\"";
    size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\b':
            quoted += "\\b";
            break;
        case '\f':
            quoted += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                quoted += escape;
            }
            else
            {
                // A whole UTF-8 sequence is copied at once; both paths here advance i themselves
                // and continue, which skips the ++i meant for single-byte cases.
                char32_t ignored = 0;
                const size_t length = DecodeUtf8(text, i, ignored);
                if (length == 0)
                {
                    quoted += "\xEF\xBF\xBD";
                    ++i;
                    continue;
                }
                quoted.append(text.substr(i, length));
                i += length;
                continue;
            }
            break;
        }
        ++i;
    }
    quoted += '"';
    return quoted;
}

void CJsonWriter::NewLine()
{
    m_text += '\n';
    m_text.append(m_levels.size() * 2, ' ');
}

void CJsonWriter::BeforeValue()
{
    if (m_afterKey)
    {
        m_afterKey = false;
        return;
    }
    // Values inside an object must come through Key.
    assert(m_levels.empty() || !m_levels.back().isObject);
    if (!m_levels.empty())
    {
        // The first value of an array gets no comma, later ones do: [ 1 , 2 ] writes one comma,
        // before the 2.
        if (!m_levels.back().empty)
            m_text += ',';
        m_levels.back().empty = false;
        NewLine();
    }
}

void CJsonWriter::Key(std::string_view key)
{
    assert(!m_levels.empty() && m_levels.back().isObject && !m_afterKey);
    if (!m_levels.back().empty)
        m_text += ',';
    m_levels.back().empty = false;
    NewLine();
    m_text += Quote(key);
    m_text += ": ";
    m_afterKey = true;
}

void CJsonWriter::Open(char bracket, bool isObject)
{
    // Must come before the push, so that the comma and indent belong to the enclosing level.
    BeforeValue();
    m_text += bracket;
    m_levels.push_back({isObject, true});
}

void CJsonWriter::Close(char bracket, bool isObject)
{
    assert(!m_levels.empty() && m_levels.back().isObject == isObject && !m_afterKey);
    const bool empty = m_levels.back().empty;
    // Popped before NewLine, so the closing bracket lines up with the line that opened it; an
    // empty level closes on the same line, as [] or {}.
    m_levels.pop_back();
    if (!empty)
        NewLine();
    m_text += bracket;
    if (m_levels.empty())
        m_text += '\n';
}

void CJsonWriter::BeginObject()
{
    Open('{', true);
}

void CJsonWriter::EndObject()
{
    Close('}', true);
}

void CJsonWriter::BeginArray()
{
    Open('[', false);
}

void CJsonWriter::EndArray()
{
    Close(']', false);
}

void CJsonWriter::String(std::string_view text)
{
    BeforeValue();
    m_text += Quote(text);
}

void CJsonWriter::Int(int64_t value)
{
    BeforeValue();
    m_text += std::to_string(value);
}

void CJsonWriter::Bool(bool value)
{
    BeforeValue();
    m_text += value ? "true" : "false";
}

void CJsonWriter::Null()
{
    BeforeValue();
    m_text += "null";
}
