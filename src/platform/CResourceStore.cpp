/*
 * Holds a list of resource tables without copying them and searches it from the newest to the
 * oldest, so later tables win. A Registration adds its table on construction and removes it on
 * destruction, identifying it by its start address.
 */
#include "platform/CResourceStore.h"

#include <algorithm>
#include <cassert>

namespace
{
bool EqualNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Resource names are ASCII, so folding the Latin letters is all the case rule needs.
        char ca = a[i];
        char cb = b[i];
        if (ca >= 'a' && ca <= 'z')
        {
            ca = static_cast<char>(ca - 'a' + 'A');
        }
        if (cb >= 'a' && cb <= 'z')
        {
            cb = static_cast<char>(cb - 'a' + 'A');
        }
        if (ca != cb)
        {
            return false;
        }
    }
    return true;
}
} // namespace

CResourceStore::Registration::Registration(CResourceStore& store, std::span<const ResourceEntry> table)
    : m_store(store), m_table(table.data())
{
    m_store.Add(table);
}

CResourceStore::Registration::~Registration()
{
    // The length 0 is harmless, since Remove compares only the data pointer.
    m_store.Remove(std::span<const ResourceEntry>(m_table, 0));
}

CResourceStore& CResourceStore::Program()
{
    // Built on first use, so tables can be registered during static initialisation whatever the
    // order of the source files.
    static CResourceStore store;
    return store;
}

void CResourceStore::Add(std::span<const ResourceEntry> table)
{
    m_tables.push_back(table);
}

void CResourceStore::Remove(std::span<const ResourceEntry> table)
{
    // Tables are known by where they start, so a registration can drop its table by address alone.
    auto it = std::find_if(m_tables.rbegin(), m_tables.rend(),
                           [&](const std::span<const ResourceEntry>& t) { return t.data() == table.data(); });
    assert(it != m_tables.rend() && "removing a resource table that was never added");
    if (it != m_tables.rend())
    {
        // A reverse iterator's base() lies one element further on, hence the step: with tables A
        // and B, finding B gives base() at the end, and next(it).base() points to B.
        m_tables.erase(std::next(it).base());
    }
}

const ResourceEntry* CResourceStore::Find(std::string_view name, std::string_view type) const noexcept
{
    for (auto table = m_tables.rbegin(); table != m_tables.rend(); ++table)
    {
        for (const ResourceEntry& entry : *table)
        {
            if (EqualNoCase(entry.name, name) && EqualNoCase(entry.type, type))
            {
                // Points into the registered table itself, so no bytes are copied.
                return &entry;
            }
        }
    }
    return nullptr;
}
