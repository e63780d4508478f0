#pragma once

#include "platform/CSettingsStore.h"

#include <QSettings>
#include <memory>

// The window's settings, kept by the desktop between runs under the company and program names,
// so the sections and value names are the same wherever Qt stores them. Integers and texts are
// stored with their type so that a value read back with the other type gives the default.
class CQtSettingsStore : public CSettingsStore
{
public:
    static constexpr const char* kOrganisation = "fernoakhill";
    static constexpr const char* kApplication = "brixPulse2";

    // The user's own settings of the program.
    CQtSettingsStore();
    // Settings kept in the given file, for tests that must not touch the user's own.
    explicit CQtSettingsStore(const QString& iniFile);

    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const override;
    void SetInt(const std::string& section, const std::string& key, int32_t value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    void SetString(const std::string& section, const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& section, const std::string& key) const override;
    void DeleteKey(const std::string& section, const std::string& key) override;
    void DeleteSection(const std::string& section) override;

    // Writes pending changes to the backing store now.
    void Flush() override;

private:
    std::unique_ptr<QSettings> m_settings;
};
