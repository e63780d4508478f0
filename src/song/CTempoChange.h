#pragma once

#include <cstdint>

class CSong;

// The tempo and time signature from one bar on. A tempo of 0 means the bar brings no change and
// plays on at whatever the bar before it in play order had.
class CTempoChange
{
public:
    explicit CTempoChange(CSong* song, int32_t tempo = 0, int32_t beatsPerBar = 0) noexcept;

    int32_t GetTempo() const;
    int32_t GetBeatsPerBar() const;
    bool HasChange() const { return GetTempo() != 0; }
    CSong* GetSong() const noexcept { return m_song; }

    // Each setter rebuilds the song's play order when the value changes.
    void SetTempo(int32_t tempo);
    void SetBeatsPerBar(int32_t beatsPerBar);
    void ClearChange();

private:
    int32_t m_tempo;
    int32_t m_beatsPerBar;
    CSong* m_song;
};
