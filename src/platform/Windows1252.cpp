/*
 * Converts between UTF-8 and Windows-1252 one character at a time. Reading maps a byte to a code
 * point, through a table for 0x80 to 0x9F, and appends it as UTF-8; writing decodes one sequence
 * and searches the same table backwards. Because one table serves both directions, a byte that is
 * read and written again comes back unchanged.
 */
#include "platform/Windows1252.h"

#include <array>
#include <cstdint>

namespace
{
// Code points of the bytes 0x80 to 0x9F; every other byte is the code point of the same number.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char Unmappable = '?';

bool EncodeCodePoint(char32_t codePoint, char& byte)
{
    // U+0080 to U+009F are left to the table, since most bytes of that range stand for other
    // characters.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    {
        byte = static_cast<char>(codePoint);
        return true;
    }
    // The index is the byte's distance from 0x80: U+20AC at index 0 gives 0x80, U+2122 at index 25
    // gives 0x99.
    for (std::size_t i = 0; i < HighControlRange.size(); ++i)
    {
        if (HighControlRange[i] == codePoint)
        {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

// pos must lie inside text, as the lead byte is read without a check. After a result of 0,
// codePoint may hold a half-built value and must not be used.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    else if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    }
    else
    {
        return 0;
    }
    // Keeps the loop below from reading past the end when the last sequence is cut off.
    if (text.size() - pos < length)
    {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(next))
        {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // minimum is the smallest value that needs this length: the bytes C0 80 decode to 0, which is
    // below 0x80, so they are refused.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    {
        return 0;
    }
    return length;
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    {
        codePoint = 0xFFFD;
    }
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        // U+20AC takes this branch and becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0)
        {
            AppendUtf8(out, HighControlRange[byte - 0x80]);
        }
        else
        {
            AppendUtf8(out, byte);
        }
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0)
        {
            // Only one byte is skipped, so an intact character right behind a broken lead byte is
            // still converted.
            out.push_back(Unmappable);
            ++pos;
            continue;
        }
        char byte;
        out.push_back(EncodeCodePoint(codePoint, byte) ? byte : Unmappable);
        pos += length;
    }
    return out;
}
