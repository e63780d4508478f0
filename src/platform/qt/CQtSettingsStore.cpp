/*
 * Keeps integers and texts in one QSettings object, each under the path section/key and behind a
 * type prefix. The setters add the prefix; the getters check it, cut it off and convert the rest,
 * so a missing key, a value of the other type or a number that does not parse gives the caller's
 * default. Reading, writing, testing and deleting a single entry go through KeyPath and so agree
 * on its name.
 */
#include "platform/qt/CQtSettingsStore.h"

#include <QMetaType>
#include <QVariant>

namespace
{
QString KeyPath(const std::string& section, const std::string& key)
{
    // QSettings treats "/" as a group separator; a section name never contains one, but a key
    // might, and must not silently land in another group.
    QString name = QString::fromStdString(key);
    // Key "a/b" in section "S" becomes "S/a\b"; the keys "a/b" and "a\b" therefore share one
    // entry.
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QString::fromStdString(section) + QLatin1Char('/') + name;
}

// Values are stored as "i:<number>" or "s:<text>" so that the type survives formats (INI files)
// that keep everything as text.
constexpr char kIntPrefix[] = "i:";
constexpr char kStringPrefix[] = "s:";
} // namespace

CQtSettingsStore::CQtSettingsStore() : m_settings(std::make_unique<QSettings>(kOrganisation, kApplication)) {}

CQtSettingsStore::CQtSettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

int32_t CQtSettingsStore::GetInt(const std::string& section, const std::string& key,
                                 int32_t defaultValue) const
{
    // A missing key gives an empty string, which has no prefix and so falls to the default.
    const QString stored = m_settings->value(KeyPath(section, key)).toString();
    if (!stored.startsWith(QLatin1String(kIntPrefix)))
        return defaultValue;
    bool ok = false;
    // Cuts off the prefix by its length, so both prefixes must stay two characters long.
    const int value = stored.mid(2).toInt(&ok);
    return ok ? static_cast<int32_t>(value) : defaultValue;
}

void CQtSettingsStore::SetInt(const std::string& section, const std::string& key, int32_t value)
{
    m_settings->setValue(KeyPath(section, key), QLatin1String(kIntPrefix) + QString::number(value));
}

std::string CQtSettingsStore::GetString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const
{
    const QString stored = m_settings->value(KeyPath(section, key)).toString();
    if (!stored.startsWith(QLatin1String(kStringPrefix)))
        return defaultValue;
    return stored.mid(2).toStdString();
}

void CQtSettingsStore::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    m_settings->setValue(KeyPath(section, key), QLatin1String(kStringPrefix) + QString::fromStdString(value));
}

bool CQtSettingsStore::HasKey(const std::string& section, const std::string& key) const
{
    return m_settings->contains(KeyPath(section, key));
}

void CQtSettingsStore::DeleteKey(const std::string& section, const std::string& key)
{
    m_settings->remove(KeyPath(section, key));
}

void CQtSettingsStore::DeleteSection(const std::string& section)
{
    // QSettings removes a group together with the keys below it.
    m_settings->remove(QString::fromStdString(section));
}

void CQtSettingsStore::Flush()
{
    m_settings->sync();
}
