#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts in song and preset files are in the Windows ANSI code page (Windows-1252), while the
// program keeps every text in UTF-8. These two conversions are the only place where the two meet.

// Every byte has a meaning on reading: the five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the control characters with the same number, so they survive a round trip.
std::string Windows1252ToUtf8(std::string_view text);

// A character that Windows-1252 cannot hold, and every byte of a malformed UTF-8 sequence, is written
// as "?" so that a file can always be saved.
std::string Utf8ToWindows1252(std::string_view text);

// Appends one code point as UTF-8; a value that is not a Unicode scalar value gives U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes one UTF-8 sequence at text[pos]; returns its length, or 0 when the sequence is malformed
// (overlong forms, surrogates and values past U+10FFFF included, so that they cannot smuggle
// characters past a check).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);
