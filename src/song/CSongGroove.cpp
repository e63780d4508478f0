// The song's share of grooves: its default setting and the templates settings name.

#include "platform/CSynchLock.h"
#include "song/CPattern.h"
#include "song/CSong.h"

#include <algorithm>

// Grooves are handed out as copies made under the song lock, so a caller's value stays whole when
// another thread sets a new one.
GrooveSetting CSong::GetGroove() const
{
    CSynchLock lock(m_lock);
    return m_groove;
}

void CSong::SetGroove(const GrooveSetting& groove)
{
    CSynchLock lock(m_lock);
    m_groove = groove;
}

GrooveSetting CSong::GetEffectiveGroove(const CPattern& pattern) const
{
    CSynchLock lock(m_lock);
    return pattern.GetOwnGroove().value_or(m_groove);
}

GrooveShape CSong::GetGrooveShape(const CPattern& pattern) const
{
    // Held across both lookups so that the index and the template list belong together;
    // GetEffectiveGroove takes the same lock again inside it, so the lock must be re-entrant.
    CSynchLock lock(m_lock);
    GrooveShape shape;
    shape.setting = GetEffectiveGroove(pattern);
    const int32_t index = shape.setting.templateIndex;
    // An index can outlive its template, since SetGrooveTemplates swaps the list without touching
    // the settings that name it.
    if (index < 0 || index >= static_cast<int32_t>(m_grooveTemplates.size()))
    {
        shape.setting.templateIndex = GrooveSetting::kNoTemplate;
        return shape;
    }
    const GrooveTemplate& groove = m_grooveTemplates[static_cast<size_t>(index)];
    shape.slotsPerBeat = groove.slotsPerBeat;
    shape.places = groove.places;
    return shape;
}

void CSong::SetGrooveTemplates(std::vector<GrooveTemplate> templates)
{
    CSynchLock lock(m_lock);
    m_grooveTemplates = std::move(templates);
}

// An equal template is reused: with three stored, a copy of the second returns 1, a new one
// returns 3.
int32_t CSong::AddGrooveTemplate(const GrooveTemplate& groove)
{
    CSynchLock lock(m_lock);
    const auto found = std::find(m_grooveTemplates.begin(), m_grooveTemplates.end(), groove);
    if (found != m_grooveTemplates.end())
        return static_cast<int32_t>(found - m_grooveTemplates.begin());
    m_grooveTemplates.push_back(groove);
    return static_cast<int32_t>(m_grooveTemplates.size()) - 1;
}
