#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class CEffect;
class CPattern;
class CSong;
class CSoundLibrary;

// Builds a demo song through the model, the way a user would in the editor, from drum grids
// written as text. A grid has one character per step: 'X' an accented hit, 'x' a plain hit
// (quiet for drums whose volume is set low, which makes ghost notes), '.' a rest; spaces and '|'
// only help the eye. The steps per beat follow from the grid's length: 1, 2 or 4 divide the beat
// evenly, 3 or 6 turn it into triplets.
class CDemoSongBuilder
{
public:
    static constexpr const char* kKitFolder = "Default Kit/";

    // The library must find the default kit; it outlives the builder.
    explicit CDemoSongBuilder(CSoundLibrary& library);
    ~CDemoSongBuilder();
    CDemoSongBuilder(const CDemoSongBuilder&) = delete;
    CDemoSongBuilder& operator=(const CDemoSongBuilder&) = delete;

    CSong& GetSong() { return *m_song; }

    // Adds a drum playing "<name>.wav" of the default kit; returns its index. Add every drum
    // before the first pattern.
    int32_t AddDrum(const std::string& name, int32_t volume, int32_t pan, int32_t accent = 384);
    // Puts an effect of the class into the drum's slot; set its values through the result and
    // finish with ApplyEffects.
    CEffect& SetEffect(int32_t drum, int slot, const char* className);
    void ApplyEffects(int32_t drum);

    CPattern* AddPattern(const std::string& name, int32_t beatsPerBar);
    void SetLine(CPattern* pattern, int32_t drum, std::string_view grid);

    // Places the pattern in bars [firstBar, firstBar + count) of the track, adding tracks as needed.
    void Place(int32_t track, int32_t firstBar, CPattern* pattern, int32_t count = 1);
    void SetTrackMix(int32_t track, int32_t volume, int32_t pan);
    void SetEnvelopePoint(int32_t track, int32_t bar, int32_t position, int32_t value);
    void SetTempo(int32_t bar, int32_t tempo, int32_t beatsPerBar);
    void SetRepeatStart(int32_t bar, int32_t level);
    void SetRepeatCount(int32_t bar, int32_t level, int32_t count);
    // Selects the whole song and sets the loop switch.
    void SelectAll(bool loop);

    // Writes the song without its audio: the kit travels beside the program.
    void Save(const std::filesystem::path& path);

private:
    CSoundLibrary& m_library;
    std::unique_ptr<CSong> m_song;
    bool m_firstDrumUsed = false;
};
