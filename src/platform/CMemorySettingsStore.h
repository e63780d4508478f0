#pragma once

#include "platform/CSettingsStore.h"

#include <map>
#include <string>
#include <variant>

// Settings kept only for the life of the object: for the command line, which has nowhere
// to remember anything, and for tests that need a store they can inspect.
class CMemorySettingsStore : public CSettingsStore
{
public:
    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const override;
    void SetInt(const std::string& section, const std::string& key, int32_t value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    void SetString(const std::string& section, const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& section, const std::string& key) const override;
    void DeleteKey(const std::string& section, const std::string& key) override;
    void DeleteSection(const std::string& section) override;

    // The number of values in a section, so that callers can see what a writer left behind.
    int32_t GetKeyCount(const std::string& section) const;

private:
    using Value = std::variant<int32_t, std::string>;

    const Value* Find(const std::string& section, const std::string& key) const;

    std::map<std::string, std::map<std::string, Value>> m_sections;
};
