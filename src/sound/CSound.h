#pragma once

#include "effects/CEffect.h"
#include "effects/CEffectClassList.h"
#include "sound/CSampleBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CArchiveReader;
class CArchiveWriter;
class CSoundLibrary;
class CVersionBudget;

// One frame of the renderer's accumulator: 32-bit sums, so that many hits add up before the
// block is clipped to 16 bits.
struct MixFrame
{
    int32_t left;
    int32_t right;
};

// One drum of the kit: its sample, where the sample came from, the settings that shape it
// and the settings that place it in the mix. Shaping is paid once per prepared version (one
// per tempo while stretch to fit is on), so the renderer only adds finished audio.
//
// Versions are built ahead wherever that can be done: an edit of the shaping builds the new
// versions of the tempos the drum held before, without any lock, and puts settings and versions
// in place together; the song builds every version a playback needs before it starts. The
// renderer builds a version itself only when none was made ahead (a tempo never heard before,
// or an edit that raced another).
//
// Locking: every public operation takes the drum's own lock itself, except GetVersionIndex,
// GetVersion, GetVersionCount and GetVersionKey, whose caller holds it. The lock is not
// recursive, so no operation may be called while holding it other than those four.
class CSound
{
public:
    // A prepared version of the sample for one tempo key. An empty stage 1 stands for the
    // sample unchanged; stage 2 is what gets mixed.
    struct Version
    {
        int32_t tempoKey = 0;
        CSampleBuffer stage1;
        CSampleBuffer stage2;
        // The budget's stamp of the last lookup, for dropping the least recently used first.
        uint64_t lastUse = 0;
    };

    // What the song's trimming needs to know of one version.
    struct VersionUse
    {
        int32_t tempoKey;
        uint64_t lastUse;
        int64_t bytes;
    };

    // The settings that shape the sample, as the drum's record stores them.
    struct Shaping
    {
        int32_t stretchOn = 0;
        int32_t stretchLength = 16;
        int32_t stretchStart = 0;
        int32_t stretchOutputLength = 16;
        int32_t trimOn = 0;
        int32_t trimStart = 0;
        int32_t trimLength = 0;
        int32_t fadeInLength = 0;
        int32_t fadeOutLength = 0;
        int32_t tuningOn = 0;
        int32_t pitch = 0;

        bool operator==(const Shaping&) const = default;
    };

    static constexpr int kEffectSlotCount = 2;
    using EffectSlots = std::array<std::unique_ptr<CEffect>, kEffectSlotCount>;
    // What it takes to make a fresh copy of a slot's effect: its class (null for an empty slot)
    // and its table, which is its whole persistent state. Reading these under the lock is cheap;
    // making the effect (which may allocate long delay lines) is left until the lock is released.
    struct EffectCopy
    {
        const CEffectClassList::Record* record = nullptr;
        CEffect::ParameterTable table;
    };
    using EffectCopies = std::array<EffectCopy, kEffectSlotCount>;

    // Everything an edit of the shaping may change: the sample as it is mixed (already turned
    // when reversed), where it came from, the reverse switch and the shaping settings.
    struct Setup
    {
        std::shared_ptr<const CSampleBuffer> sample;
        std::string fileName;
        std::string folder;
        int32_t reversed = 0;
        Shaping shaping;
    };

    // Versions for some tempo keys, built from what the drum held when the job was taken. The
    // build needs no lock and touches no drum; the drum keeps the result only if nothing that
    // shapes its audio changed in between.
    struct VersionJob
    {
        // The drum's stamp when the job was taken; 0 for a job with nothing to build.
        uint64_t generation = 0;
        Setup setup;
        // The slots' effects, made afresh for the build so that it shares no running state.
        EffectCopies effects;
        std::vector<int32_t> keys;
        std::vector<Version> versions;
        // False when the build cannot be done apart from the drum (an effect of a class the
        // class list cannot copy) or failed; the renderer then builds on use, as before.
        bool buildable = false;
        // Bytes the build may take: once the versions built reach it, the rest of the keys are
        // left to be built on use. Building ahead fills the budget's room and no more, so that a
        // song with thousands of slow tempos does not build gigabytes it would drop at once.
        int64_t allowance = std::numeric_limits<int64_t>::max();
    };

    // An edit of the shaping: a change to apply to the drum's setup, returning false when it
    // changes nothing.
    using Change = std::function<bool(Setup&)>;
    // An edit with its versions built ahead (PrepareEdit), waiting to be put in place
    // (ApplyEdit). A caller that holds the song's lock around an edit prepares it before taking
    // the lock, so that the renderer is never kept waiting for the build.
    struct PreparedEdit
    {
        Change change;
        bool changed = false;
        VersionJob job;
    };

    static constexpr int32_t kDefaultVolume = 128;
    static constexpr int32_t kDefaultAccent = 384;
    static constexpr int32_t kDefaultPan = 128;
    static constexpr int32_t kDefaultStretchLength = 16;
    static constexpr int32_t kDefaultStretchStart = 0;
    static constexpr int32_t kDefaultStretchOutputLength = 16;
    // An effect tail that would make a version longer than both this and twice the sound is cut
    // to the longer of the two, and its last kTailFadeFrames frames fade out.
    static constexpr int32_t kTailLimitFrames = 176400;
    static constexpr int32_t kTailFadeFrames = 4095;
    static constexpr int32_t kMixRunFrames = 256;
    static constexpr const char* kNotFoundMessage = "Could not find desired file: ";

    // The library, when given, is where Load finds samples (its embedded audio first); it must
    // outlive the drum.
    explicit CSound(CSoundLibrary* library = nullptr);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void SetLibrary(CSoundLibrary* library) { m_library = library; }
    CSoundLibrary* GetLibrary() const { return m_library; }

    // Identity and audio.
    bool HasSample() const;
    std::string GetFileName() const;
    std::string GetFolder() const;
    // The file name without its four-character extension; empty for an empty name.
    std::string GetDisplayName() const;
    // Stores where the sample came from as given (the record reader and tests use it; loading
    // normalises the folder first).
    void SetSource(std::string fileName, std::string folder);
    // The caller holds the lock or is the only thread using the drum.
    const CSampleBuffer& GetSample() const { return Sample(); }
    // Replaces the sample and rebuilds the versions held; takes the drum's lock.
    void SetSample(CSampleBuffer sample);
    // The sample as a shared, unchanging buffer (null for none), so that an edit history can keep
    // the audio of earlier steps without copying it. Setting one keeps every setting, the reverse
    // switch included: the buffer is taken as already turned. Both take the drum's lock.
    // A buffer given here must come from GetSharedSample.
    std::shared_ptr<const CSampleBuffer> GetSharedSample() const;
    // The same, with the reverse switch as it stood at that moment (the file writer turns a
    // reversed sample back).
    std::shared_ptr<const CSampleBuffer> GetSharedSample(bool& reversed) const;
    void SetSharedSample(std::shared_ptr<const CSampleBuffer> sample);

    // Finds the sample (the library's embedded audio first, then its root folders) and makes
    // it the drum's audio, with reverse and trim switched off; with reset, stretch and tuning
    // go back to their defaults too. Does nothing when name and folder are the current ones;
    // both empty clears the drum. Throws std::runtime_error carrying the user's message; the
    // drum is then unchanged.
    void Load(const std::string& fileName, const std::string& folder, bool reset);
    // Reads a sample as Load finds it, without giving it to any drum (the sound browser plays it
    // to the user first). Throws std::runtime_error carrying the user's message.
    static CSampleBuffer ReadSample(const CSoundLibrary* library, const std::string& fileName,
                                    const std::string& folder);
    // No sample, no effects, every setting at its default.
    void Clear();

    // Shaping settings. Each setter does nothing when the setting already has those values;
    // otherwise it changes them and replaces the prepared versions with ones built for the new
    // values (see PrepareEdit).
    void SetStretch(int32_t length, int32_t start, int32_t outputLength);
    void ClearStretch();
    void SetTrim(int32_t start, int32_t length, int32_t fadeIn, int32_t fadeOut);
    void ClearTrim();
    void SetTuning(int32_t pitch);
    void ClearTuning();
    // Reverses the frames of the sample in place (switching off reverses them back).
    void SetReversed(bool reversed);

    bool IsStretchOn() const { return m_stretchOn != 0; }
    int32_t GetStretchLength() const { return m_stretchLength; }
    int32_t GetStretchStart() const { return m_stretchStart; }
    int32_t GetStretchOutputLength() const { return m_stretchOutputLength; }
    bool IsTrimOn() const { return m_trimOn != 0; }
    int32_t GetTrimStart() const { return m_trimStart; }
    int32_t GetTrimLength() const { return m_trimLength; }
    // Building a version may shorten the fades to the trimmed length, so they are read
    // atomically.
    int32_t GetFadeInLength() const { return m_fadeInLength.load(std::memory_order_relaxed); }
    int32_t GetFadeOutLength() const { return m_fadeOutLength.load(std::memory_order_relaxed); }
    bool IsTuningOn() const { return m_tuningOn != 0; }
    int32_t GetPitch() const { return m_pitch; }
    bool IsReversed() const { return m_reversed != 0; }

    // All shaping values at once, stored as given (the record and preset readers use this:
    // a stored record keeps the values of switched-off settings). Rebuilds the versions.
    Shaping GetShaping() const;
    void SetShaping(const Shaping& shaping);
    // Records the reverse switch without touching the frames, for a record read without its
    // audio.
    void StoreReversedFlag(bool reversed);

    // Mix settings: read by the mixer at mixing time, so changing them needs no rebuild and
    // no lock.
    int32_t GetVolume() const { return m_volume.load(std::memory_order_relaxed); }
    void SetVolume(int32_t volume) { m_volume.store(volume, std::memory_order_relaxed); }
    int32_t GetAccent() const { return m_accent.load(std::memory_order_relaxed); }
    void SetAccent(int32_t accent) { m_accent.store(accent, std::memory_order_relaxed); }
    int32_t GetPan() const { return m_pan.load(std::memory_order_relaxed); }
    void SetPan(int32_t pan) { m_pan.store(pan, std::memory_order_relaxed); }
    bool IsMuted() const { return m_muted.load(std::memory_order_relaxed) != 0; }
    void SetMuted(bool muted) { m_muted.store(muted ? 1 : 0, std::memory_order_relaxed); }

    // Effect slots (0 and 1). The audio screen reads an effect's table through GetEffect,
    // changes a value with SetEffectValue and then calls ReapplyEffects.
    CEffect* GetEffect(int slot) const;
    // Puts a new effect of the class (or nothing, for a null record) into the slot, copying the
    // source's values when one is given, then reprocesses every version.
    void SetEffect(int slot, const CEffectClassList::Record* record, const CEffect* source = nullptr);
    // Puts an effect read from a file into the slot as it is (its table wins), then reprocesses
    // every version.
    void PlaceEffect(int slot, std::unique_ptr<CEffect> effect);
    // Changes one parameter of a slot's effect under the drum's lock, so that a version being
    // built on the playback thread never reads the table while it changes. Call
    // ReapplyEffects afterwards to hear the change.
    void SetEffectValue(int slot, int parameter, int32_t value);
    // Runs the effects again over every prepared version. The effects run on copies with the
    // lock released, so the renderer keeps mixing the previous audio meanwhile.
    void ReapplyEffects();

    // The two steps of every edit of the shaping. PrepareEdit applies the change to a copy of
    // the setup and builds, without holding the drum's lock, the versions of the new setup for
    // the tempo keys held now (the song's tempos when stretch comes on). ApplyEdit puts the
    // setup and those versions in place together under the lock; if another edit came in
    // between, it applies the change to what the drum holds then and drops the versions
    // instead, so that no edit is lost and no stale audio is kept.
    PreparedEdit PrepareEdit(Change change);
    void ApplyEdit(PreparedEdit edit);

    // Versions. With stretch on, drops the versions whose tempo is not in the list, keeping
    // the order of the rest; otherwise does nothing. Either way the drum keeps the list as the
    // tempos the song plays at, which an edit that switches stretch on builds for. Takes the
    // drum's lock.
    void ForgetVersions(std::vector<int32_t> tempos);
    // Builds the versions of these tempos that the drum lacks, without holding its lock while
    // building, and adds them, stopping once they take the allowance in bytes. Takes the lock
    // briefly, twice.
    void PrepareVersions(const std::vector<int32_t>& tempos,
                         int64_t allowance = std::numeric_limits<int64_t>::max());
    // PrepareVersions in three steps, for a caller that must keep the drum alive across the
    // build by other means (the song, under its lock). TakeVersionJob and InstallVersionJob
    // take the drum's lock; BuildVersionJob takes none.
    VersionJob TakeVersionJob(const std::vector<int32_t>& tempos);
    // InstallVersionJob leaves in the job whatever the drum does not keep, for the caller to
    // free after releasing its own locks.
    static void BuildVersionJob(VersionJob& job);
    void InstallVersionJob(VersionJob& job);
    // How many versions the drum has built on use (in GetVersionIndex) rather than ahead.
    uint64_t GetBuildsOnUse() const noexcept { return m_buildsOnUse.load(std::memory_order_relaxed); }
    // The index of the version for this tempo, built on first use. The caller holds the lock.
    int32_t GetVersionIndex(int32_t tempo);
    // The audio to mix of a version. The caller holds the lock.
    const CSampleBuffer& GetVersion(int32_t index) const;
    int32_t GetVersionCount() const { return static_cast<int32_t>(m_versions.size()); }
    int32_t GetVersionKey(int32_t index) const;
    // A copy of the audio mixed at this tempo. A missing version is built without the lock held
    // (as PrepareVersions does), so the renderer does not wait for it.
    CSampleBuffer GetProcessed(int32_t tempo);
    // The frame count of the audio mixed at this tempo, built as GetProcessed builds it.
    int32_t GetProcessedLength(int32_t tempo);

    // The budget that the memory of the versions counts against (the song's), or none. The
    // versions already held move over to the new one. It must outlive the drum. Takes the lock.
    void SetVersionBudget(CVersionBudget* budget);
    CVersionBudget* GetVersionBudget() const noexcept { return m_budget; }
    // The memory a version takes, both stages together.
    static int64_t GetVersionBytes(const Version& version) noexcept;
    // The versions held, with their last use and size; takes the lock.
    std::vector<VersionUse> GetVersionUses();
    // Drops the version of this key, if there is one; the next use builds it again. Takes the
    // lock.
    void DropVersion(int32_t tempoKey);

    // Adds count frames of this tempo's version, starting sourceOffset frames into it, to the
    // accumulator from destOffset on. The envelopes are 16.16 levels (256.0 is unity) with
    // per-frame steps. A negative source offset means the hit starts inside the window. Takes
    // the lock; builds the version on first use.
    // With skip, the window starts skip frames before the first frame mixed: the source offset
    // and the envelopes are those of the window's start, and count frames after the skipped
    // ones are mixed from destOffset on. A window mixed in parts this way gets exactly the gains
    // it gets when mixed whole. The level (or accent level) is scaled by a hit's Q12 velocity
    // factor; at 4096 it is left exactly as it is.
    void Mix(MixFrame* accumulator, int32_t destOffset, int32_t sourceOffset, int32_t count,
             int32_t leftEnvelope, int32_t leftStep, int32_t rightEnvelope, int32_t rightStep, bool accent,
             int32_t tempo, int32_t skip = 0, int32_t velocityFactor = 4096);

    // The mixing loop is built for the x86-64 baseline and for AVX2, and uses the widest the
    // processor runs. The baseline can be forced, here or with BRIX_MIX_BASELINE=1 in the
    // environment at start, so that tests and benchmarks run it too; every variant gives the
    // same sums. GetMixVariant names the one in use: "avx2" or "baseline".
    static void SetBaselineMix(bool baseline) noexcept;
    static const char* GetMixVariant() noexcept;

    // The drum's stored record, shared by song files and presets (defined in CSoundRecord.cpp).
    // Reading with loadAudio fetches the sample through Load; without, only the name and
    // folder are kept.
    void Serialize(CArchiveWriter& archive);
    void Serialize(CArchiveReader& archive, bool loadAudio);

    // The drum's own lock; taken after the song's lock, never before it.
    std::mutex& GetLock() { return m_lock; }

private:
    // Building a version (CSoundStages.cpp) reads only what it is given, so it runs with or
    // without the lock. Fades longer than the trimmed length are shortened in `shaping`, which
    // the caller stores back.
    static Version BuildVersion(const CSampleBuffer& sample, Shaping& shaping, const EffectSlots& effects,
                                int32_t key);
    static void BuildStage1(const CSampleBuffer& sample, Shaping& shaping, Version& version);
    static void BuildStretched(const CSampleBuffer& sample, const Shaping& shaping, Version& version);
    static void BuildTrimmed(const CSampleBuffer& sample, Shaping& shaping, Version& version);
    static void BuildTuned(const CSampleBuffer& sample, const Shaping& shaping, Version& version);

    // Finds or builds the version of a tempo as GetProcessed does, and returns with the lock
    // held.
    std::unique_lock<std::mutex> LockVersion(int32_t tempo, int32_t& index);

    // The lock is held for all of these.
    Setup TakeSetup() const;
    // Puts the setup in place, leaving the old one in `setup` to be freed after the lock goes.
    void SwapSetup(Setup& setup);
    void StoreFades(const Shaping& shaping);
    int32_t KeyOf(int32_t tempo) const noexcept { return m_stretchOn != 0 ? tempo : 0; }
    uint64_t NextUse() noexcept;
    // Stamps a change of what shapes the audio, so that work begun before it is not kept.
    void Restamp() noexcept;
    // Brings the budget up to date with what the versions hold now.
    void RecountVersions();
    void ResetSettings();
    const CSampleBuffer& Sample() const noexcept;
    int32_t FindVersion(int32_t key) const;
    // The classes and tables of the slots' effects; false when a slot holds a class the class
    // list cannot create. The lock is held.
    bool ReadEffects(EffectCopies& copies) const;
    // Fresh effects made from what ReadEffects read; needs no lock.
    static EffectSlots MakeEffects(const EffectCopies& copies);
    // Runs the slots over a source, as one version's effect stage; called with the lock held
    // for the drum's own slots and without it for copies.
    static CSampleBuffer ProcessEffects(const CSampleBuffer& source, const EffectSlots& effects);
    static void MixRun(MixFrame* destination, const StereoFrame* source, int32_t frames, int32_t gainLeft,
                       int32_t gainRight) noexcept;

    // Never changed once made: reversing makes a turned copy.
    std::shared_ptr<const CSampleBuffer> m_sample;
    std::vector<Version> m_versions;
    std::string m_fileName;
    std::string m_folder;

    int32_t m_stretchOn = 0;
    int32_t m_stretchLength = kDefaultStretchLength;
    int32_t m_stretchStart = kDefaultStretchStart;
    int32_t m_stretchOutputLength = kDefaultStretchOutputLength;

    int32_t m_trimOn = 0;
    int32_t m_trimStart = 0;
    int32_t m_trimLength = 0;
    std::atomic<int32_t> m_fadeInLength{0};
    std::atomic<int32_t> m_fadeOutLength{0};

    int32_t m_tuningOn = 0;
    int32_t m_pitch = 0;

    int32_t m_reversed = 0;

    EffectSlots m_effects;
    // Restamped whenever the versions are dropped or anything that shapes the audio changes, so
    // that work done without the lock can tell its result has gone stale. Stamps are unique
    // across drums, so a result never matches a different drum that took the same address.
    uint64_t m_generation = 0;
    // The tempos the song plays at, as last told by ForgetVersions.
    std::vector<int32_t> m_songTempos;
    std::atomic<uint64_t> m_buildsOnUse{0};

    std::atomic<int32_t> m_volume{kDefaultVolume};
    std::atomic<int32_t> m_accent{kDefaultAccent};
    std::atomic<int32_t> m_pan{kDefaultPan};
    std::atomic<int32_t> m_muted{0};

    CSoundLibrary* m_library = nullptr;
    CVersionBudget* m_budget = nullptr;
    // What the versions held when last counted against the budget, in bytes.
    int64_t m_versionBytes = 0;
    mutable std::mutex m_lock;
};
