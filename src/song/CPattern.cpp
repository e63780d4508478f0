/*
 * Holds one bar of hits as lines indexed by drum and guards them with the song's lock, which the
 * lines reach through the pattern's own. A change of the beats per bar is stored here first and
 * then passed to the lines, which read it back to grow or trim their trees. Layout in frames is
 * left to the lines, which bring it up to date when they are rendered or measured.
 */
#include "song/CPattern.h"

#include "platform/CSynchLock.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"

#include <cassert>

CPattern::CPattern(CSong* song)
    : m_beatsPerBar(song ? song->GetStartBeatsPerBar() : 4), m_song(song),
      m_lock(song ? &song->GetLock() : nullptr)
{
    assert(song);
}

// The copied lines point their locks at this pattern's lock, so m_lock has to be set up before the
// body copies them.
CPattern::CPattern(const CPattern& other)
    : m_beatsPerBar(0), m_song(other.m_song), m_lock(other.m_song ? &other.m_song->GetLock() : nullptr)
{
    CSynchLock lock(other.m_lock);
    m_name = other.m_name;
    m_beatsPerBar = other.m_beatsPerBar;
    m_ownGroove = other.m_ownGroove;
    m_lines.reserve(other.m_lines.size());
    for (const auto& line : other.m_lines)
        m_lines.push_back(std::make_unique<CPatternLine>(*line, this));
}

CPattern::~CPattern() = default;

void CPattern::EnsureLines()
{
    CSynchLock lock(m_lock);
    const int32_t drums = m_song->GetSoundCount();
    while (static_cast<int32_t>(m_lines.size()) < drums)
        m_lines.push_back(std::make_unique<CPatternLine>(this));
}

std::optional<GrooveSetting> CPattern::GetOwnGroove() const
{
    CSynchLock lock(m_lock);
    return m_ownGroove;
}

// The lines need no notice: UpdateLayout compares the groove it is given with the one it last laid
// out for.
void CPattern::SetOwnGroove(std::optional<GrooveSetting> groove)
{
    CSynchLock lock(m_lock);
    m_ownGroove = groove;
}

int32_t CPattern::GetIndex() const
{
    return m_song->GetPatternIndex(this);
}

int32_t CPattern::GetBeatsPerBar() const
{
    CSynchLock lock(m_lock);
    return m_beatsPerBar;
}

void CPattern::SetBeatsPerBar(int32_t beatsPerBar)
{
    CSynchLock lock(m_lock);
    if (beatsPerBar == m_beatsPerBar)
        return;
    m_beatsPerBar = beatsPerBar;
    for (const auto& line : m_lines)
        line->OnBeatsPerBarChanged();
}

void CPattern::StoreBeatsPerBar(int32_t beatsPerBar)
{
    CSynchLock lock(m_lock);
    m_beatsPerBar = beatsPerBar;
}

std::string CPattern::GetName() const
{
    CSynchLock lock(m_lock);
    return m_name;
}

void CPattern::SetName(std::string name)
{
    CSynchLock lock(m_lock);
    m_name = std::move(name);
}

int32_t CPattern::GetLineCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_lines.size());
}

CPatternLine* CPattern::GetLine(int32_t index) const
{
    CSynchLock lock(m_lock);
    assert(index >= 0 && index < static_cast<int32_t>(m_lines.size()));
    return m_lines[static_cast<size_t>(index)].get();
}
