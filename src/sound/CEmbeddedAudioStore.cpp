#include "sound/CEmbeddedAudioStore.h"

#include "sound/CSoundPath.h"

#include <cassert>

std::string CEmbeddedAudioStore::MakeKey(const std::string& folder, const std::string& fileName)
{
    // One spelling per place: folded pieces joined by "/", so that a song written on
    // Windows ("Kits\Rock\") and one written here ("kits/rock/") meet; the NUL cannot occur
    // in a name on either system and keeps the folder apart from the file name.
    std::string key;
    for (const std::string& piece : CSoundPath::SplitComponents(folder))
    {
        key += CSoundPath::FoldCase(piece);
        key += '/';
    }
    key += '\0';
    key += CSoundPath::FoldCase(fileName);
    return key;
}

bool CEmbeddedAudioStore::Add(std::string folder, std::string fileName, CSampleBuffer frames)
{
    folder = CSoundPath::NormaliseFolder(std::move(folder));
    std::string key = MakeKey(folder, fileName);
    if (m_index.contains(key))
        return false;
    m_entries.push_back(Entry{std::move(folder), std::move(fileName), std::move(frames)});
    m_index.emplace(std::move(key), m_entries.size() - 1);
    return true;
}

const CSampleBuffer* CEmbeddedAudioStore::Find(const std::string& folder, const std::string& fileName) const
{
    auto it = m_index.find(MakeKey(folder, fileName));
    return it == m_index.end() ? nullptr : &m_entries[it->second].frames;
}

void CEmbeddedAudioStore::Clear()
{
    m_entries.clear();
    m_index.clear();
}

const CEmbeddedAudioStore::Entry& CEmbeddedAudioStore::GetEntry(int32_t index) const
{
    assert(index >= 0 && index < GetCount());
    return m_entries[static_cast<size_t>(index)];
}
