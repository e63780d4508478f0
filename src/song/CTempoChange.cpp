/*
 * Keeps a tempo and beats per bar under the song's lock. A setter that alters a value rebuilds the
 * play order before releasing the lock, so no other thread taking it meets a new value with the
 * old order.
 */
#include "song/CTempoChange.h"

#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <cassert>

// Values given here are stored without a rebuild of the play order.
CTempoChange::CTempoChange(CSong* song, int32_t tempo, int32_t beatsPerBar) noexcept
    : m_tempo(tempo), m_beatsPerBar(beatsPerBar), m_song(song)
{
    assert(song);
}

int32_t CTempoChange::GetTempo() const
{
    CSynchLock lock(m_song->GetLock());
    return m_tempo;
}

int32_t CTempoChange::GetBeatsPerBar() const
{
    CSynchLock lock(m_song->GetLock());
    return m_beatsPerBar;
}

void CTempoChange::SetTempo(int32_t tempo)
{
    CSynchLock lock(m_song->GetLock());
    if (tempo == m_tempo)
        return;
    m_tempo = tempo;
    m_song->RebuildPlayOrder();
}

void CTempoChange::SetBeatsPerBar(int32_t beatsPerBar)
{
    CSynchLock lock(m_song->GetLock());
    if (beatsPerBar == m_beatsPerBar)
        return;
    m_beatsPerBar = beatsPerBar;
    m_song->RebuildPlayOrder();
}

void CTempoChange::ClearChange()
{
    CSynchLock lock(m_song->GetLock());
    if (m_tempo == 0)
        return;
    m_tempo = 0;
    m_beatsPerBar = 0;
    m_song->RebuildPlayOrder();
}
