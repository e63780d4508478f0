#pragma once

#include <cstdint>
#include <string>

// Where the program keeps its preferences between runs: named values grouped in sections,
// each value either a 32-bit integer or a UTF-8 text. The window backs it with the desktop's
// settings; the command line and the tests keep it in memory. Reading a value that is absent,
// or that was stored with the other type, gives the caller's default.
class CSettingsStore
{
public:
    CSettingsStore() = default;
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;
    virtual ~CSettingsStore() = default;

    virtual int32_t GetInt(const std::string& section, const std::string& key,
                           int32_t defaultValue) const = 0;
    virtual void SetInt(const std::string& section, const std::string& key, int32_t value) = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual void SetString(const std::string& section, const std::string& key, const std::string& value) = 0;

    // Whether the section holds a value under this key, of either type.
    virtual bool HasKey(const std::string& section, const std::string& key) const = 0;
    // Removing what is absent is not an error.
    virtual void DeleteKey(const std::string& section, const std::string& key) = 0;
    virtual void DeleteSection(const std::string& section) = 0;
    // Puts what was set on the disc now, so that a crash cannot lose it; a store in memory has
    // nothing to do.
    virtual void Flush() {}
};
