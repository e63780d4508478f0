#pragma once

// Helpers for the song, drum record and preset file tests: a sample library in a private folder
// whose samples are made by the test, and a builder for the little-endian layouts that the tests
// write by hand to check the reader against the documented bytes.

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSoundLibrary.h"
#include "sound/CWavFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace records
{
using Bytes = std::vector<std::uint8_t>;

// Appends values in the archive's byte layout.
class Layout
{
public:
    Layout& I32(std::int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
        return *this;
    }
    Layout& I16(std::int16_t value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value)));
        m_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
        return *this;
    }
    Layout& U16(std::uint16_t value) { return I16(static_cast<std::int16_t>(value)); }
    // A short text: one length byte, then the bytes.
    Layout& Str(const std::string& text)
    {
        if (text.size() > 254)
            throw std::logic_error("Layout::Str is for short texts");
        m_bytes.push_back(static_cast<std::uint8_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    Layout& Raw(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    Layout& Append(const Bytes& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// The record of a drum as constructed: no sample, every setting at its default, no effects.
inline Layout& DefaultSoundRecord(Layout& layout)
{
    layout.I32(3).Str("").Str("").I32(0);
    layout.I32(0).I32(16).I32(0).I32(16);
    layout.I32(0).I32(0).I32(0).I32(0).I32(0);
    layout.I32(0).I32(0);
    layout.I32(128).I32(384).I32(128).I32(0);
    layout.I32(0).I32(0);
    return layout;
}

// Frames whose values tell their position, so reversal and truncation show.
inline CSampleBuffer Ramp(std::int32_t frames, std::int16_t base)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (std::int32_t i = 0; i < frames; ++i)
    {
        buffer[i].left = static_cast<std::int16_t>(base + i);
        buffer[i].right = static_cast<std::int16_t>(-base - i);
    }
    return buffer;
}

inline bool SameFrames(const CSampleBuffer& a, const CSampleBuffer& b)
{
    if (a.GetFrameCount() != b.GetFrameCount())
        return false;
    for (std::int32_t i = 0; i < a.GetFrameCount(); ++i)
    {
        if (a[i].left != b[i].left || a[i].right != b[i].right)
            return false;
    }
    return true;
}

// A program folder with the default root "Sounds/" beside it and a library over it.
class Library
{
public:
    Library()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-records-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        std::filesystem::create_directories(m_folder / "Sounds");
        m_library = std::make_unique<CSoundLibrary>(nullptr, m_folder);
    }
    ~Library()
    {
        m_library.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    CSoundLibrary& Get() { return *m_library; }
    const std::filesystem::path& Folder() const { return m_folder; }

    // Writes a 16-bit stereo WAV under the root; `folder` is relative to it ("" or "Kit/").
    void AddSample(const std::string& folder, const std::string& name, const CSampleBuffer& frames)
    {
        const std::filesystem::path directory = m_folder / "Sounds" / folder;
        std::filesystem::create_directories(directory);
        CWavFile file;
        if (file.OpenWav((directory / name).string()) != CWavFile::Return::Success ||
            file.Write(frames) != CWavFile::Return::Success || file.Close() != CWavFile::Return::Success)
            throw std::runtime_error("cannot write the test sample");
        m_library->MarkForRescan();
    }
    void RemoveSample(const std::string& folder, const std::string& name)
    {
        std::filesystem::remove(m_folder / "Sounds" / folder / name);
        m_library->MarkForRescan();
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<CSoundLibrary> m_library;
};
} // namespace records
