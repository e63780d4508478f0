#pragma once

#include "platform/CRealSynchObject.h"
#include "song/CBarClipboard.h"
#include "song/GrooveRules.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/PatternRound.h"
#include "song/SoloLists.h"
#include "song/SongPosition.h"
#include "song/TailWrap.h"
#include "sound/CVersionBudget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MixFrame;
class CCoda;
class CSampleBuffer;
class CPattern;
class CSound;
class CSoundLibrary;
class CTempoChange;
class CTrack;

// Everything a user makes: the drum kit, the patterns, the tracks that place them on the bar
// timeline, the per-bar tempo changes and repeat marks, the selection and the mix settings.
// The play order, the sequence of bar visits that playback follows, is derived from them.
//
// One recursive lock guards the whole model: every object below the song forwards its lock to
// the song's, so any operation may call any other while holding it. Operations that hand out
// references to the lists expect the caller to hold the lock for as long as it uses them.
class CSong
{
public:
    // Bar length in frames is beats per bar x kFramesPerMinute / tempo.
    static constexpr int32_t kFramesPerMinute = 44100 * 60;
    static constexpr int32_t kDefaultMasterVolume = 128;
    // The play order is walked up to 24 hours of music or a million bar visits, whichever comes
    // first, so that repeats nested on three levels cannot take unbounded time and memory. A song
    // that goes past either, read from a file or made by editing, is played and written up to there
    // (IsPlayOrderCut), and the user is told so (kTooLongMessage); it is never refused, since a file
    // the window saved must always open again.
    static constexpr int64_t kMaxPlayFrames = int64_t{24} * 60 * kFramesPerMinute;
    static constexpr int32_t kMaxPlayVisits = 1'000'000;
    static constexpr const char* kTooLongMessage =
        "Its repeat marks make the song play for more than 24 hours or more than 1,000,000 bars. "
        "brixPulse plays and writes it only up to there.";
    // The same notice for a song whose bars, each played once, already pass the limit.
    static constexpr const char* kTooManyBarsMessage =
        "Its bars play for more than 24 hours or more than 1,000,000 bars even without repeats. "
        "brixPulse plays and writes it only up to there.";

    CSong();
    CSong(const CSong&) = delete;
    CSong& operator=(const CSong&) = delete;
    ~CSong();

    CRealSynchObject& GetLock() const noexcept { return m_lock; }

    // The kit. Drums find their audio through the library the song was given, so a drum added
    // later by the screens loads from the same roots as the drums read from the file.
    void SetLibrary(CSoundLibrary* library);
    CSoundLibrary* GetLibrary() const noexcept { return m_library; }
    CSound* AddSound();
    int32_t GetSoundCount() const;
    CSound* GetSound(int32_t index) const;
    // 1 + the index of the last drum that holds a sample, 0 if none does.
    int32_t GetUsedSoundCount() const;
    std::vector<std::unique_ptr<CSound>>& GetSounds() { return m_sounds; }
    const std::vector<std::unique_ptr<CSound>>& GetSounds() const { return m_sounds; }
    // The memory the drums may keep in prepared versions; every drum of the song counts against
    // it. TrimVersions drops the least recently used versions once the total passes the limit,
    // except those that a bar at this tempo plays: one per drum. The total can therefore pass
    // the limit by at most one version per drum, for as long as such a bar is being mixed.
    CVersionBudget& GetVersionBudget() noexcept { return m_versionBudget; }
    void TrimVersions(int32_t tempo);
    // Builds every drum's versions for every tempo the play order uses, as far as the budget has
    // room (the rest are built on use), so that a playback starting now builds none on its first
    // blocks. The song's lock is held only to collect the work and to hand the results over,
    // never while building, so the renderer keeps playing meanwhile; a drum edited or removed in
    // between keeps what the edit left it.
    void PrepareVersions();
    int32_t GetDrumAtDisplayPosition(int32_t position) const;
    void SwapDisplayPositions(int32_t a, int32_t b);
    const std::vector<int32_t>& GetDrumDisplayOrder() const { return m_drumDisplayOrder; }
    void SetDrumDisplayOrder(std::vector<int32_t> order);

    // Patterns and tracks.
    CPattern* AddPattern();
    // Clears every reference to the pattern (tracks and clipboard), then destroys it.
    void DeletePattern(CPattern* pattern);
    int32_t GetPatternCount() const;
    CPattern* GetPattern(int32_t index) const;
    int32_t GetPatternIndex(const CPattern* pattern) const;
    std::vector<std::unique_ptr<CPattern>>& GetPatterns() { return m_patterns; }
    const std::vector<std::unique_ptr<CPattern>>& GetPatterns() const { return m_patterns; }
    CTrack* AddTrack();
    int32_t GetTrackCount() const;
    CTrack* GetTrack(int32_t index) const;
    std::vector<std::unique_ptr<CTrack>>& GetTracks() { return m_tracks; }
    const std::vector<std::unique_ptr<CTrack>>& GetTracks() const { return m_tracks; }
    // 1 + the index of the last track that holds a pattern, 0 if none does.
    int32_t GetUsedTrackCount() const;
    int32_t GetLengthInBars() const;
    CBarClipboard& GetClipboard() { return m_clipboard; }
    const CBarClipboard& GetClipboard() const { return m_clipboard; }

    // The bar timeline.
    void InsertBar(int32_t index);
    void DeleteBar(int32_t index);
    // Both create the missing records up to the bar, so any bar index from 0 is accepted.
    CCoda* GetCoda(int32_t bar);
    CTempoChange* GetTempoChange(int32_t bar);
    int32_t GetCodaCount() const;
    int32_t GetTempoChangeCount() const;
    std::vector<std::unique_ptr<CCoda>>& GetCodas() { return m_codas; }
    const std::vector<std::unique_ptr<CCoda>>& GetCodas() const { return m_codas; }
    std::vector<std::unique_ptr<CTempoChange>>& GetTempoChanges() { return m_tempoChanges; }
    const std::vector<std::unique_ptr<CTempoChange>>& GetTempoChanges() const { return m_tempoChanges; }
    int32_t GetStartTempo() const;
    int32_t GetStartBeatsPerBar() const;
    // The smallest tempo set in the song's bars; INT32_MAX when there is none.
    int32_t GetMinTempo() const;
    // The beats per bar every pass of the bar plays at; -1 if passes differ or it is not played.
    int32_t GetBarBeatsPerBar(int32_t bar);
    // Every visit of the bar in the play order, in order of play, so with passes 0, 1, ...; empty
    // when the bar is not played. A bar without a tempo change of its own plays each pass at the
    // tempo it was reached with, so its passes may differ.
    std::vector<SongPosition> GetBarVisits(int32_t bar);

    // The play order and the selection.
    void RebuildPlayOrder();
    // Empties the play order; the next lookup rebuilds it (used after loading).
    void ClearPlayOrder();
    std::vector<SongPosition> GetPlayOrder() const;
    // The tempos of the play order, in order of first use; an empty play order is built first.
    std::vector<int32_t> GetTemposInUse();
    int32_t GetPlayOrderLength() const;
    // Whether the play order stops at kMaxPlayFrames or kMaxPlayVisits before the song ends; a song
    // just read has its play order built here.
    bool IsPlayOrderCut();
    // What the user is told of a cut play order: kTooManyBarsMessage when the song's bars, each
    // played once, would pass the limit by themselves, kTooLongMessage when the repeats take it
    // there; empty when the play order is not cut.
    std::string GetPlayOrderCutMessage();
    int32_t FindPosition(const SongPosition& key);
    SongPosition GetPreviousPosition(const SongPosition& position, bool wrap);
    SongPosition GetNextPosition(const SongPosition& position, bool wrap);
    // The visit before this one as the renderer's look-back sees it; round the start of the play
    // order only as the wrap says.
    SongPosition GetLookBackPosition(const SongPosition& position, TailWrap wrap);
    SongPosition GetSelectionStart();
    SongPosition GetSelectionEnd();
    SongPosition GetLastSelectedPosition();
    int64_t GetSelectionLengthInSamples();

    // Plain settings.
    int32_t GetMasterVolume() const;
    void SetMasterVolume(int32_t volume);
    int32_t GetLoop() const;
    void SetLoop(int32_t loop);
    int32_t GetPlaying() const;
    void SetPlaying(int32_t playing);
    int32_t GetLastReportedLevel() const;
    void SetLastReportedLevel(int32_t level);
    int32_t GetLastReportedBar() const;
    void SetLastReportedBar(int32_t bar);
    int32_t GetLastReportedSixteenth() const;
    void SetLastReportedSixteenth(int32_t sixteenth);
    // The pattern a loop played at the reported position; null while the song's bars play. Only
    // compared, never followed: the pattern may have been deleted since.
    const CPattern* GetLastReportedPattern() const;
    void SetLastReportedPattern(const CPattern* pattern);
    int32_t GetSelectionStartBar() const;
    void SetSelectionStartBar(int32_t bar);
    int32_t GetSelectionEndBar() const;
    void SetSelectionEndBar(int32_t bar);
    std::vector<int32_t> GetSoloTracks() const;
    void SetSoloTracks(std::vector<int32_t> tracks);
    std::vector<int32_t> GetSoloDrums() const;
    void SetSoloDrums(std::vector<int32_t> drums);
    int32_t GetEmbedAllAudio() const;
    void SetEmbedAllAudio(int32_t embed);

    // Hits with a chance below 100 % play or not by a hash of this seed, their place and their
    // visit, so that every render of the song agrees on them (CSongDynamics.cpp). A constructed
    // song has 0; a new song in the window gets MakeRandomSeed().
    uint32_t GetChanceSeed() const;
    void SetChanceSeed(uint32_t seed);
    static uint32_t MakeRandomSeed();
    // Grooves (CSongGroove.cpp): the default that patterns without their own follow, and the
    // templates that settings name by index, kept in the song so that it plays alike anywhere.
    GrooveSetting GetGroove() const;
    void SetGroove(const GrooveSetting& groove);
    // The pattern's own groove, else the song's.
    GrooveSetting GetEffectiveGroove(const CPattern& pattern) const;
    // What the pattern's lines are laid out with; a template index naming no template is none.
    GrooveShape GetGrooveShape(const CPattern& pattern) const;
    const std::vector<GrooveTemplate>& GetGrooveTemplates() const noexcept { return m_grooveTemplates; }
    void SetGrooveTemplates(std::vector<GrooveTemplate> templates);
    // Adds the template, or finds an equal one already held; returns its index.
    int32_t AddGrooveTemplate(const GrooveTemplate& groove);
    // What reading the song's file had to tell the user: parts skipped, each said once.
    const std::vector<std::string>& GetReadNotices() const noexcept { return m_readNotices; }
    void AddReadNotice(const std::string& notice);
    // Whether the file held data from a newer brixPulse that this one cannot keep; saving drops it.
    bool HoldsNewerData() const;
    void SetHoldsNewerData(bool holds);

    // Rendering (CSongRender.cpp). Mixes frames [offset, offset + count) of the position's bar,
    // with the ringing ends of up to nine bar visits before it, and stores them clipped to 16
    // bits into the output from outputOffset on. Returns the peak, 0 to 32768. The wrap says
    // whether those visits reach round the start of the play order to its end. Copy is the copy
    // of a written selection, or the round of a looped playback, that the visit belongs to: hits
    // left to chance play or not by it, so that the k-th round sounds as the k-th copy.
    int32_t MixBlock(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                     int32_t offset, int32_t count, const SoloLists& solo,
                     TailWrap wrap = TailWrap::IfLooping, int32_t copy = 0);
    // As MixBlock, but the level ramps are those of the whole bar, so the frames come out exactly
    // as in a MixBlock of the whole bar however it is cut into blocks. The block must lie inside
    // the bar.
    int32_t MixBarBlock(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                        int32_t offset, int32_t count, const SoloLists& solo,
                        TailWrap wrap = TailWrap::IfLooping, int32_t copy = 0);

    // Mixes frames [offset, offset + count) of one bar of a looped pattern, at the position's
    // tempo and beats per bar, as pattern mode plays it: rounds[0] is the round now playing and
    // each later entry the round one bar before, heard by its ringing ends as the look-back hears
    // earlier bars (at most the first ten entries count). Every pattern sounds as on a track of
    // default volume, pan and envelope, under the master volume; solo drums count, solo tracks
    // do not. A pattern no longer in the song sounds as an empty round. Returns the peak.
    int32_t MixPatternRounds(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                             const std::vector<PatternRound>& rounds, int32_t offset, int32_t count,
                             const SoloLists& solo);

    // How the sounds go on after the end of a bar visit when nothing follows it: the frames
    // until the last of them ends, no more than the longest sample of the drums that sound, and
    // whether one still sounds there (cut short by that bound or by the look-back's reach).
    struct RingOut
    {
        int32_t frames = 0;
        bool stillSounding = false;
    };
    RingOut MeasureRingOut(const SongPosition& last, const SoloLists& solo, TailWrap wrap);
    // Mixes frames [offset, offset + count) after the end of the visit, as if empty bars as long
    // as it followed, with each track's level held where its envelope ends the bar. Returns the
    // peak.
    int32_t MixRingOut(CSampleBuffer& output, int32_t outputOffset, const SongPosition& last, int32_t offset,
                       int32_t count, const SoloLists& solo, TailWrap wrap, int32_t copy = 0);

private:
    int32_t Mix(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position, int32_t offset,
                int32_t count, const SoloLists& solo, bool rampsFromBar, TailWrap wrap, int32_t copy);
    // Puts every drum's versions under the song's budget before any is built.
    void UseVersionBudget();
    // Clears the accumulator for count frames, with the budget in use.
    MixFrame* StartMix(int32_t count);
    SongPosition PositionAt(int32_t index) const;
    SongPosition FindBarStart(int32_t bar);
    struct PlayOrderWalk
    {
        std::vector<int32_t> temposInUse; // in order of first use
        int32_t lastTempoBar = -1;        // the highest bar whose tempo was looked at
        int32_t lastCodaBar = -1;         // the highest bar whose repeat marks were looked at
    };
    // Fills the play order without creating a record.
    PlayOrderWalk WalkPlayOrder();
    const CCoda* CodaOrNull(int32_t bar) const;
    // Whether the bars, each played once without repeats, pass the play order's limits.
    bool BarsPassTheLimit() const;

    // Declared first so that it outlives every object whose lock forwards to it.
    mutable CRealSynchObject m_lock;
    // Declared before the drums, which give their bytes back to it when they go.
    CVersionBudget m_versionBudget;

    std::vector<std::unique_ptr<CSound>> m_sounds;
    CSoundLibrary* m_library = nullptr;
    std::vector<std::unique_ptr<CTrack>> m_tracks;
    std::vector<std::unique_ptr<CPattern>> m_patterns;
    std::vector<std::unique_ptr<CCoda>> m_codas;
    CBarClipboard m_clipboard;
    std::vector<SongPosition> m_playOrder;
    std::vector<int32_t> m_temposInUse;
    bool m_playOrderCut = false;
    bool m_playOrderCutByBars = false;
    // Per bar, what GetBarBeatsPerBar answers, gathered by the rebuild so that the song screen
    // does not scan the whole play order for every bar it draws.
    std::vector<int32_t> m_barBeatsPerBar;
    std::vector<std::unique_ptr<CTempoChange>> m_tempoChanges;
    int32_t m_masterVolume = kDefaultMasterVolume;
    int32_t m_loop = 1;
    int32_t m_playing = 0;
    int32_t m_lastReportedLevel = -1;
    int32_t m_lastReportedBar = -1;
    int32_t m_lastReportedSixteenth = -1;
    const CPattern* m_lastReportedPattern = nullptr;
    int32_t m_selectionStartBar = 0;
    int32_t m_selectionEndBar = 1;
    std::vector<int32_t> m_soloTracks;
    std::vector<int32_t> m_soloDrums;
    std::vector<int32_t> m_drumDisplayOrder;
    int32_t m_embedAllAudio = 0;
    uint32_t m_chanceSeed = 0;
    GrooveSetting m_groove;
    std::vector<GrooveTemplate> m_grooveTemplates;
    std::vector<std::string> m_readNotices;
    bool m_holdsNewerData = false;
    // The renderer's 32-bit sums, kept between blocks so that playback does not allocate per
    // block; only the mixing uses it, under the song lock.
    std::vector<MixFrame> m_accumulator;
};
