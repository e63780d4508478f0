#pragma once

#include "sound/CSampleBuffer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Audio that arrived inside a song file, kept so that its drums play on a machine that lacks
// the sample files. A drum asks here before it asks the disc. Entries live until the next
// song's embedded section replaces them; the song reader fills it, the listing shows it
// first.
class CEmbeddedAudioStore
{
public:
    struct Entry
    {
        std::string folder; // normalised
        std::string fileName;
        CSampleBuffer frames;
    };

    // Adds an entry unless one with the same folder and name (ignoring case) is present;
    // returns whether it was added. The folder is normalised first.
    bool Add(std::string folder, std::string fileName, CSampleBuffer frames);
    // The stored audio for this folder and name, ignoring case and the kind of separator;
    // null when absent. Valid until the store changes.
    const CSampleBuffer* Find(const std::string& folder, const std::string& fileName) const;
    bool Has(const std::string& folder, const std::string& fileName) const
    {
        return Find(folder, fileName) != nullptr;
    }
    void Clear();

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Entries in the order they were added.
    const Entry& GetEntry(int32_t index) const;

private:
    static std::string MakeKey(const std::string& folder, const std::string& fileName);

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};
