/*
 * Keeps settings in a map of sections, each a map from key to a variant of integer or text. Reads
 * go through Find and then check the stored type, so a missing value and one of the other type
 * both yield the default. Writes create what is missing, and deleting the last key also drops its
 * section.
 */
#include "platform/CMemorySettingsStore.h"

// Looks up without operator[], which would create an empty section. The pointer refers into the
// map and is valid only until that entry is erased.
const CMemorySettingsStore::Value* CMemorySettingsStore::Find(const std::string& section,
                                                              const std::string& key) const
{
    auto sectionIt = m_sections.find(section);
    if (sectionIt == m_sections.end())
        return nullptr;
    auto valueIt = sectionIt->second.find(key);
    return valueIt == sectionIt->second.end() ? nullptr : &valueIt->second;
}

int32_t CMemorySettingsStore::GetInt(const std::string& section, const std::string& key,
                                     int32_t defaultValue) const
{
    const Value* value = Find(section, key);
    // No conversion is tried: a key stored as the text "5" gives the default here.
    if (value == nullptr || !std::holds_alternative<int32_t>(*value))
        return defaultValue;
    return std::get<int32_t>(*value);
}

void CMemorySettingsStore::SetInt(const std::string& section, const std::string& key, int32_t value)
{
    // Creates the section and key if needed, and replaces an earlier value even if it was text.
    m_sections[section][key] = value;
}

std::string CMemorySettingsStore::GetString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue) const
{
    const Value* value = Find(section, key);
    if (value == nullptr || !std::holds_alternative<std::string>(*value))
        return defaultValue;
    return std::get<std::string>(*value);
}

void CMemorySettingsStore::SetString(const std::string& section, const std::string& key,
                                     const std::string& value)
{
    m_sections[section][key] = value;
}

bool CMemorySettingsStore::HasKey(const std::string& section, const std::string& key) const
{
    return Find(section, key) != nullptr;
}

void CMemorySettingsStore::DeleteKey(const std::string& section, const std::string& key)
{
    auto sectionIt = m_sections.find(section);
    if (sectionIt == m_sections.end())
        return;
    sectionIt->second.erase(key);
    // An emptied section disappears, as it would from the desktop's store.
    if (sectionIt->second.empty())
        m_sections.erase(sectionIt);
}

void CMemorySettingsStore::DeleteSection(const std::string& section)
{
    m_sections.erase(section);
}

int32_t CMemorySettingsStore::GetKeyCount(const std::string& section) const
{
    // An unknown section counts as 0 and is not created by asking.
    auto sectionIt = m_sections.find(section);
    return sectionIt == m_sections.end() ? 0 : static_cast<int32_t>(sectionIt->second.size());
}
