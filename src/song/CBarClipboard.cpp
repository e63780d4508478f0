/*
 * Copies a rectangle of the arrangement as pattern pointers and writes it back elsewhere, after
 * inserting bars if asked. Cells lie row by row, one row per track, and copy, paste and lookup
 * share that indexing. Nothing here owns the patterns, so ForgetPattern must run before one is
 * destroyed.
 */
#include "song/CBarClipboard.h"

#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CTrack.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

void CBarClipboard::CopyBlock(CSong& song, int32_t barA, int32_t trackA, int32_t barB, int32_t trackB)
{
    CSynchLock lock(song.GetLock());
    // The corners may come in either order and both are included: bars 5 and 3 give width 3,
    // starting at bar 3.
    m_width = std::abs(barB - barA) + 1;
    m_height = std::abs(trackB - trackA) + 1;
    const int32_t firstBar = std::min(barA, barB);
    const int32_t firstTrack = std::min(trackA, trackB);
    m_cells.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), nullptr);
    for (int32_t r = 0; r < m_height; ++r)
    {
        const CTrack* track = song.GetTrack(firstTrack + r);
        for (int32_t c = 0; c < m_width; ++c)
            m_cells[static_cast<size_t>(r * m_width + c)] = track->GetPattern(firstBar + c);
    }
}

void CBarClipboard::ForgetPattern(const CPattern* pattern)
{
    for (CPattern*& cell : m_cells)
    {
        // The search goes on after a match, since one pattern can fill several cells.
        if (cell == pattern)
            cell = nullptr;
    }
}

void CBarClipboard::PasteBlock(CSong& song, int32_t bar, int32_t track, bool insert)
{
    CSynchLock lock(song.GetLock());
    if (insert)
    {
        for (int32_t c = 0; c < m_width; ++c)
            song.InsertBar(bar);
    }
    // Rows that would fall below the last track are dropped rather than written past it.
    const int32_t rows = std::min(m_height, song.GetTrackCount() - track);
    // Null cells are passed on too, not skipped. Four copied rows pasted at track 6 of 8 give rows
    // = 2.
    for (int32_t r = 0; r < rows; ++r)
    {
        CTrack* target = song.GetTrack(track + r);
        for (int32_t c = 0; c < m_width; ++c)
            target->SetPattern(bar + c, m_cells[static_cast<size_t>(r * m_width + c)]);
    }
}

void CBarClipboard::Clear()
{
    m_cells.clear();
    m_width = 0;
    m_height = 0;
}

CPattern* CBarClipboard::GetCell(int32_t row, int32_t column) const
{
    assert(row >= 0 && row < m_height && column >= 0 && column < m_width);
    return m_cells[static_cast<size_t>(row * m_width + column)];
}
