#include "sound/CSound.h"

#include "platform/TextCase.h"
#include "sound/CSoundLibrary.h"
#include "sound/CSoundPath.h"
#include "sound/CVersionBudget.h"
#include "sound/CWavFile.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <stdexcept>
#include <utility>

namespace
{
// Stamps for the drums' generations, unique across all drums: a job taken from a drum that is
// gone can then never be taken for one made later at the same address.
uint64_t NewStamp() noexcept
{
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::shared_ptr<const CSampleBuffer> Reversed(const CSampleBuffer& sample)
{
    auto reversed = std::make_shared<CSampleBuffer>(sample);
    std::reverse(reversed->Data(), reversed->Data() + reversed->GetFrameCount());
    return reversed;
}

// How often the window's reader builds a missing version ahead before it gives up to edits
// that keep overtaking it and builds under the lock, as the renderer would.
constexpr int kPrepareAttempts = 3;
} // namespace

CSound::CSound(CSoundLibrary* library) : m_generation(NewStamp()), m_library(library) {}

CSound::~CSound()
{
    if (m_budget != nullptr)
        m_budget->Add(-m_versionBytes);
}

bool CSound::HasSample() const
{
    return Sample().GetFrameCount() > 0;
}

std::string CSound::GetFileName() const
{
    return m_fileName;
}

std::string CSound::GetFolder() const
{
    return m_folder;
}

std::string CSound::GetDisplayName() const
{
    // The four characters of ".wav", ".ogg" and ".aif" go; the longer ".flac" and ".aiff" take
    // their fifth with them, so that "kick.flac" shows as "kick" and not "kick.".
    const size_t ending =
        EndsWithIgnoringCase(m_fileName, ".flac") || EndsWithIgnoringCase(m_fileName, ".aiff") ? 5 : 4;
    if (m_fileName.size() <= ending)
        return std::string();
    return m_fileName.substr(0, m_fileName.size() - ending);
}

void CSound::SetSource(std::string fileName, std::string folder)
{
    std::lock_guard guard(m_lock);
    m_fileName = std::move(fileName);
    m_folder = std::move(folder);
    // An edit prepared before this would put the old names back.
    Restamp();
}

void CSound::SetSample(CSampleBuffer sample)
{
    SetSharedSample(std::make_shared<CSampleBuffer>(std::move(sample)));
}

std::shared_ptr<const CSampleBuffer> CSound::GetSharedSample() const
{
    std::lock_guard guard(m_lock);
    return m_sample;
}

std::shared_ptr<const CSampleBuffer> CSound::GetSharedSample(bool& reversed) const
{
    std::lock_guard guard(m_lock);
    reversed = m_reversed != 0;
    return m_sample;
}

void CSound::SetSharedSample(std::shared_ptr<const CSampleBuffer> sample)
{
    ApplyEdit(PrepareEdit(
        [&sample](Setup& setup)
        {
            setup.sample = sample;
            return true;
        }));
}

const CSampleBuffer& CSound::Sample() const noexcept
{
    static const CSampleBuffer kNoSample;
    return m_sample ? *m_sample : kNoSample;
}

CSampleBuffer CSound::ReadSample(const CSoundLibrary* library, const std::string& fileName,
                                 const std::string& folder)
{
    const std::string normalFolder = CSoundPath::NormaliseFolder(folder);
    const CSampleBuffer* embedded =
        library != nullptr ? library->GetEmbeddedStore().Find(normalFolder, fileName) : nullptr;
    if (embedded != nullptr)
        return *embedded;
    const std::string path =
        library != nullptr ? library->GetFullPath(normalFolder, fileName) : std::string();
    if (path.empty())
        throw std::runtime_error(kNotFoundMessage + normalFolder + fileName);
    return CWavFile::LoadSampleFile(path);
}

void CSound::Load(const std::string& fileName, const std::string& folder, bool reset)
{
    const std::string normalFolder = CSoundPath::NormaliseFolder(folder);
    if (fileName == m_fileName && normalFolder == m_folder)
        return;
    if (fileName.empty() && normalFolder.empty())
    {
        Clear();
        return;
    }

    // The file is read before the lock is taken, so the renderer keeps playing the old sample
    // meanwhile, and a failed read leaves the drum as it was.
    CSampleBuffer sample = ReadSample(m_library, fileName, normalFolder);

    std::shared_ptr<const CSampleBuffer> shared = std::make_shared<CSampleBuffer>(std::move(sample));
    ApplyEdit(PrepareEdit(
        [&](Setup& setup)
        {
            setup.sample = shared;
            setup.reversed = 0;
            Shaping& shaping = setup.shaping;
            shaping.trimOn = 0;
            shaping.trimStart = 0;
            shaping.trimLength = shared->GetFrameCount();
            shaping.fadeInLength = 0;
            shaping.fadeOutLength = 0;
            if (reset)
            {
                shaping.stretchOn = 0;
                shaping.stretchLength = kDefaultStretchLength;
                shaping.stretchStart = kDefaultStretchStart;
                shaping.stretchOutputLength = kDefaultStretchOutputLength;
                shaping.tuningOn = 0;
                shaping.pitch = 0;
            }
            setup.fileName = fileName;
            setup.folder = normalFolder;
            return true;
        }));
}

void CSound::Clear()
{
    // The old audio and effects are freed after the lock is dropped, so the renderer does not
    // wait for the deallocation.
    std::shared_ptr<const CSampleBuffer> oldSample;
    EffectSlots oldEffects;
    std::vector<Version> oldVersions;
    {
        std::lock_guard guard(m_lock);
        m_fileName.clear();
        m_folder.clear();
        oldSample = std::move(m_sample);
        oldVersions.swap(m_versions);
        oldEffects.swap(m_effects);
        ResetSettings();
        Restamp();
        RecountVersions();
    }
}

void CSound::ResetSettings()
{
    m_reversed = 0;
    m_stretchOn = 0;
    m_stretchLength = kDefaultStretchLength;
    m_stretchStart = kDefaultStretchStart;
    m_stretchOutputLength = kDefaultStretchOutputLength;
    m_trimOn = 0;
    m_trimStart = 0;
    m_trimLength = 0;
    m_fadeInLength.store(0, std::memory_order_relaxed);
    m_fadeOutLength.store(0, std::memory_order_relaxed);
    m_tuningOn = 0;
    m_pitch = 0;
    SetVolume(kDefaultVolume);
    SetAccent(kDefaultAccent);
    SetPan(kDefaultPan);
    SetMuted(false);
}

void CSound::SetStretch(int32_t length, int32_t start, int32_t outputLength)
{
    ApplyEdit(PrepareEdit(
        [=](Setup& setup)
        {
            Shaping& shaping = setup.shaping;
            if (shaping.stretchOn != 0 && shaping.stretchLength == length && shaping.stretchStart == start &&
                shaping.stretchOutputLength == outputLength)
                return false;
            shaping.stretchOn = 1;
            shaping.stretchLength = length;
            shaping.stretchStart = start;
            shaping.stretchOutputLength = outputLength;
            return true;
        }));
}

void CSound::ClearStretch()
{
    ApplyEdit(PrepareEdit([](Setup& setup) { return std::exchange(setup.shaping.stretchOn, 0) != 0; }));
}

void CSound::SetTrim(int32_t start, int32_t length, int32_t fadeIn, int32_t fadeOut)
{
    ApplyEdit(PrepareEdit(
        [=](Setup& setup)
        {
            Shaping& shaping = setup.shaping;
            if (shaping.trimOn != 0 && shaping.trimStart == start && shaping.trimLength == length &&
                shaping.fadeInLength == fadeIn && shaping.fadeOutLength == fadeOut)
                return false;
            shaping.trimOn = 1;
            shaping.trimStart = start;
            shaping.trimLength = length;
            shaping.fadeInLength = fadeIn;
            shaping.fadeOutLength = fadeOut;
            return true;
        }));
}

void CSound::ClearTrim()
{
    ApplyEdit(PrepareEdit([](Setup& setup) { return std::exchange(setup.shaping.trimOn, 0) != 0; }));
}

void CSound::SetTuning(int32_t pitch)
{
    ApplyEdit(PrepareEdit(
        [pitch](Setup& setup)
        {
            Shaping& shaping = setup.shaping;
            if (shaping.tuningOn != 0 && shaping.pitch == pitch)
                return false;
            shaping.tuningOn = 1;
            shaping.pitch = pitch;
            return true;
        }));
}

void CSound::ClearTuning()
{
    ApplyEdit(PrepareEdit([](Setup& setup) { return std::exchange(setup.shaping.tuningOn, 0) != 0; }));
}

void CSound::SetReversed(bool reversed)
{
    ApplyEdit(PrepareEdit(
        [reversed](Setup& setup)
        {
            if ((setup.reversed != 0) == reversed)
                return false;
            setup.reversed = reversed ? 1 : 0;
            // Audio that an edit history also holds stays as it is there: the drum turns a copy.
            if (setup.sample && setup.sample->GetFrameCount() > 0)
                setup.sample = Reversed(*setup.sample);
            return true;
        }));
}

CSound::Shaping CSound::GetShaping() const
{
    Shaping shaping;
    shaping.stretchOn = m_stretchOn;
    shaping.stretchLength = m_stretchLength;
    shaping.stretchStart = m_stretchStart;
    shaping.stretchOutputLength = m_stretchOutputLength;
    shaping.trimOn = m_trimOn;
    shaping.trimStart = m_trimStart;
    shaping.trimLength = m_trimLength;
    shaping.fadeInLength = GetFadeInLength();
    shaping.fadeOutLength = GetFadeOutLength();
    shaping.tuningOn = m_tuningOn;
    shaping.pitch = m_pitch;
    return shaping;
}

void CSound::SetShaping(const Shaping& shaping)
{
    ApplyEdit(PrepareEdit(
        [&shaping](Setup& setup)
        {
            setup.shaping = shaping;
            return true;
        }));
}

void CSound::StoreReversedFlag(bool reversed)
{
    std::lock_guard guard(m_lock);
    m_reversed = reversed ? 1 : 0;
    Restamp();
}

CSound::Setup CSound::TakeSetup() const
{
    return Setup{m_sample, m_fileName, m_folder, m_reversed, GetShaping()};
}

void CSound::SwapSetup(Setup& setup)
{
    std::swap(m_sample, setup.sample);
    std::swap(m_fileName, setup.fileName);
    std::swap(m_folder, setup.folder);
    std::swap(m_reversed, setup.reversed);
    const Shaping old = GetShaping();
    const Shaping& shaping = setup.shaping;
    m_stretchOn = shaping.stretchOn;
    m_stretchLength = shaping.stretchLength;
    m_stretchStart = shaping.stretchStart;
    m_stretchOutputLength = shaping.stretchOutputLength;
    m_trimOn = shaping.trimOn;
    m_trimStart = shaping.trimStart;
    m_trimLength = shaping.trimLength;
    m_tuningOn = shaping.tuningOn;
    m_pitch = shaping.pitch;
    StoreFades(shaping);
    setup.shaping = old;
}

void CSound::StoreFades(const Shaping& shaping)
{
    m_fadeInLength.store(shaping.fadeInLength, std::memory_order_relaxed);
    m_fadeOutLength.store(shaping.fadeOutLength, std::memory_order_relaxed);
}

CSound::PreparedEdit CSound::PrepareEdit(Change change)
{
    PreparedEdit edit;
    VersionJob& job = edit.job;
    std::vector<int32_t> held;
    std::vector<int32_t> songTempos;
    bool stretchWasOn = false;
    {
        std::lock_guard guard(m_lock);
        job.setup = TakeSetup();
        job.generation = m_generation;
        job.buildable = ReadEffects(job.effects);
        held.reserve(m_versions.size());
        for (const Version& version : m_versions)
            held.push_back(version.tempoKey);
        stretchWasOn = m_stretchOn != 0;
        if (!stretchWasOn)
            songTempos = m_songTempos;
    }
    edit.changed = change(job.setup);
    edit.change = std::move(change);
    // A drum that holds no version is not being heard; its versions are built when first used.
    if (!edit.changed || held.empty())
        return edit;
    if (job.setup.shaping.stretchOn == 0)
    {
        job.keys.push_back(0);
    }
    else
    {
        // Stretch just switched on has no tempos of its own yet: it takes the song's.
        for (const int32_t tempo : stretchWasOn ? held : songTempos)
        {
            if (tempo > 0)
                job.keys.push_back(tempo);
        }
    }
    BuildVersionJob(job);
    return edit;
}

void CSound::ApplyEdit(PreparedEdit edit)
{
    if (!edit.changed)
        return;
    // What the drum held before ends up in these and in `edit`, which are freed after the lock
    // is released, so that the renderer does not wait for the deallocation.
    VersionJob& job = edit.job;
    Setup stale;
    std::vector<Version> dropped;
    std::lock_guard guard(m_lock);
    if (job.buildable && job.generation == m_generation)
    {
        for (Version& version : job.versions)
        {
            const int32_t index = FindVersion(version.tempoKey);
            version.lastUse = index >= 0 ? m_versions[static_cast<size_t>(index)].lastUse : NextUse();
        }
        SwapSetup(job.setup);
        m_versions.swap(job.versions);
    }
    else
    {
        // Another edit came in between: this one is made again on what the drum holds now, and
        // the versions go, to be built on use.
        stale = std::exchange(job.setup, TakeSetup());
        if (!edit.change(job.setup))
            return;
        SwapSetup(job.setup);
        dropped.swap(m_versions);
    }
    Restamp();
    RecountVersions();
}

CEffect* CSound::GetEffect(int slot) const
{
    assert(slot >= 0 && slot < kEffectSlotCount);
    return m_effects[static_cast<size_t>(slot)].get();
}

void CSound::SetEffect(int slot, const CEffectClassList::Record* record, const CEffect* source)
{
    assert(slot >= 0 && slot < kEffectSlotCount);
    // The new effect is made before the old one goes, so a source that is the slot's own
    // effect is still there to copy from.
    std::unique_ptr<CEffect> effect;
    if (record != nullptr)
    {
        effect = CEffectClassList::Create(*record);
        if (source != nullptr)
            effect->CopyValues(*source);
    }
    PlaceEffect(slot, std::move(effect));
}

void CSound::PlaceEffect(int slot, std::unique_ptr<CEffect> effect)
{
    assert(slot >= 0 && slot < kEffectSlotCount);
    std::unique_ptr<CEffect> old;
    {
        std::lock_guard guard(m_lock);
        old = std::exchange(m_effects[static_cast<size_t>(slot)], std::move(effect));
        Restamp();
    }
    old.reset();
    ReapplyEffects();
}

void CSound::SetEffectValue(int slot, int parameter, int32_t value)
{
    assert(slot >= 0 && slot < kEffectSlotCount);
    std::lock_guard guard(m_lock);
    CEffect* effect = m_effects[static_cast<size_t>(slot)].get();
    assert(effect != nullptr);
    if (effect != nullptr)
        effect->SetValue(parameter, value);
    // Versions built ahead from the old value must not be put in place.
    Restamp();
}

void CSound::ReapplyEffects()
{
    std::vector<int32_t> keys;
    {
        std::lock_guard guard(m_lock);
        keys.reserve(m_versions.size());
        for (const Version& version : m_versions)
            keys.push_back(version.tempoKey);
    }

    for (const int32_t key : keys)
    {
        // The effects run on copies: the renderer may build a new version with the slots'
        // own effects (and their running state) while this pass works unlocked. A version that
        // is the sample unchanged takes the sample itself, which never changes once made.
        CSampleBuffer stage1;
        std::shared_ptr<const CSampleBuffer> sample;
        EffectCopies copies;
        uint64_t generation = 0;
        {
            std::lock_guard guard(m_lock);
            const int32_t index = FindVersion(key);
            if (index < 0)
                continue;
            Version& version = m_versions[static_cast<size_t>(index)];
            if (!ReadEffects(copies))
            {
                // An effect of a class that cannot be copied runs in place, which is only safe
                // while the renderer is kept out.
                version.stage2 =
                    ProcessEffects(version.stage1.GetFrameCount() > 0 ? version.stage1 : Sample(), m_effects);
                RecountVersions();
                continue;
            }
            if (version.stage1.GetFrameCount() > 0)
                stage1 = version.stage1;
            else
                sample = m_sample;
            generation = m_generation;
        }

        static const CSampleBuffer kNoSample;
        const CSampleBuffer& source = stage1.GetFrameCount() > 0 ? stage1 : (sample ? *sample : kNoSample);
        CSampleBuffer processed = ProcessEffects(source, MakeEffects(copies));

        std::lock_guard guard(m_lock);
        // A setting or slot that changed meanwhile has dropped or will rebuild this version
        // from newer values; this result would put old audio back.
        if (generation != m_generation)
            return;
        const int32_t index = FindVersion(key);
        if (index >= 0)
        {
            std::swap(m_versions[static_cast<size_t>(index)].stage2, processed);
            RecountVersions();
        }
    }
}

bool CSound::ReadEffects(EffectCopies& copies) const
{
    for (size_t slot = 0; slot < m_effects.size(); ++slot)
    {
        const CEffect* effect = m_effects[slot].get();
        copies[slot] = EffectCopy{};
        if (effect == nullptr)
            continue;
        copies[slot].record = CEffectClassList::FindByEffect(*effect);
        if (copies[slot].record == nullptr)
            return false;
        copies[slot].table = effect->GetTable();
    }
    return true;
}

CSound::EffectSlots CSound::MakeEffects(const EffectCopies& copies)
{
    EffectSlots effects;
    for (size_t slot = 0; slot < copies.size(); ++slot)
    {
        if (copies[slot].record == nullptr)
            continue;
        // The table is the whole persistent state; the running state is reset before use.
        effects[slot] = CEffectClassList::Create(*copies[slot].record);
        effects[slot]->ReplaceTable(copies[slot].table);
    }
    return effects;
}

void CSound::ForgetVersions(std::vector<int32_t> tempos)
{
    std::lock_guard guard(m_lock);
    m_songTempos = tempos;
    // Without stretch every tempo shares the version with key 0, which stays in use.
    if (m_stretchOn == 0)
        return;
    std::erase_if(m_versions, [&tempos](const Version& version)
                  { return std::find(tempos.begin(), tempos.end(), version.tempoKey) == tempos.end(); });
    RecountVersions();
}

int32_t CSound::FindVersion(int32_t key) const
{
    for (size_t i = 0; i < m_versions.size(); ++i)
    {
        if (m_versions[i].tempoKey == key)
            return static_cast<int32_t>(i);
    }
    return -1;
}

uint64_t CSound::NextUse() noexcept
{
    return m_budget != nullptr ? m_budget->NextUse() : 0;
}

int32_t CSound::GetVersionIndex(int32_t tempo)
{
    const int32_t key = KeyOf(tempo);
    const uint64_t use = NextUse();
    const int32_t found = FindVersion(key);
    if (found >= 0)
    {
        m_versions[static_cast<size_t>(found)].lastUse = use;
        return found;
    }
    Shaping shaping = GetShaping();
    Version version = BuildVersion(Sample(), shaping, m_effects, key);
    StoreFades(shaping);
    version.lastUse = use;
    m_buildsOnUse.fetch_add(1, std::memory_order_relaxed);
    m_versions.push_back(std::move(version));
    RecountVersions();
    return static_cast<int32_t>(m_versions.size() - 1);
}

const CSampleBuffer& CSound::GetVersion(int32_t index) const
{
    assert(index >= 0 && index < GetVersionCount());
    return m_versions[static_cast<size_t>(index)].stage2;
}

int32_t CSound::GetVersionKey(int32_t index) const
{
    assert(index >= 0 && index < GetVersionCount());
    return m_versions[static_cast<size_t>(index)].tempoKey;
}

std::unique_lock<std::mutex> CSound::LockVersion(int32_t tempo, int32_t& index)
{
    for (int attempt = 0; attempt < kPrepareAttempts; ++attempt)
    {
        std::unique_lock lock(m_lock);
        index = FindVersion(KeyOf(tempo));
        if (index >= 0)
        {
            m_versions[static_cast<size_t>(index)].lastUse = NextUse();
            return lock;
        }
        lock.unlock();
        PrepareVersions({tempo});
    }
    std::unique_lock lock(m_lock);
    index = GetVersionIndex(tempo);
    return lock;
}

CSampleBuffer CSound::GetProcessed(int32_t tempo)
{
    int32_t index = -1;
    const std::unique_lock lock = LockVersion(tempo, index);
    return GetVersion(index);
}

int32_t CSound::GetProcessedLength(int32_t tempo)
{
    int32_t index = -1;
    const std::unique_lock lock = LockVersion(tempo, index);
    return GetVersion(index).GetFrameCount();
}

void CSound::PrepareVersions(const std::vector<int32_t>& tempos, int64_t allowance)
{
    VersionJob job = TakeVersionJob(tempos);
    job.allowance = allowance;
    BuildVersionJob(job);
    InstallVersionJob(job);
}

CSound::VersionJob CSound::TakeVersionJob(const std::vector<int32_t>& tempos)
{
    VersionJob job;
    std::lock_guard guard(m_lock);
    for (const int32_t tempo : tempos)
    {
        // A stretched version needs a tempo to have a length.
        if (m_stretchOn != 0 && tempo <= 0)
            continue;
        const int32_t key = KeyOf(tempo);
        if (FindVersion(key) < 0 && std::find(job.keys.begin(), job.keys.end(), key) == job.keys.end())
            job.keys.push_back(key);
    }
    if (job.keys.empty())
        return job;
    job.setup = TakeSetup();
    job.generation = m_generation;
    job.buildable = ReadEffects(job.effects);
    return job;
}

void CSound::BuildVersionJob(VersionJob& job)
{
    if (!job.buildable)
        return;
    static const CSampleBuffer kNoSample;
    const CSampleBuffer& sample = job.setup.sample ? *job.setup.sample : kNoSample;
    try
    {
        const EffectSlots effects = MakeEffects(job.effects);
        int64_t bytes = 0;
        for (const int32_t key : job.keys)
        {
            if (bytes >= job.allowance)
                break;
            job.versions.push_back(BuildVersion(sample, job.setup.shaping, effects, key));
            bytes += GetVersionBytes(job.versions.back());
        }
    }
    catch (const std::bad_alloc&)
    {
        // Settings that no buffer can hold are reported where they always were: by the build on
        // use, to whoever mixes. Building ahead only gives up.
        job.versions.clear();
        job.buildable = false;
    }
}

void CSound::InstallVersionJob(VersionJob& job)
{
    std::lock_guard guard(m_lock);
    if (!job.buildable || job.generation != m_generation)
        return;
    // The build shortened fades longer than the trim, as a build on use does.
    StoreFades(job.setup.shaping);
    for (Version& version : job.versions)
    {
        if (FindVersion(version.tempoKey) >= 0)
            continue;
        version.lastUse = NextUse();
        m_versions.push_back(std::move(version));
    }
    RecountVersions();
}

void CSound::Restamp() noexcept
{
    m_generation = NewStamp();
}

int64_t CSound::GetVersionBytes(const Version& version) noexcept
{
    return (int64_t{version.stage1.GetFrameCount()} + version.stage2.GetFrameCount()) *
           static_cast<int64_t>(sizeof(StereoFrame));
}

void CSound::RecountVersions()
{
    int64_t bytes = 0;
    for (const Version& version : m_versions)
        bytes += GetVersionBytes(version);
    if (m_budget != nullptr)
        m_budget->Add(bytes - m_versionBytes);
    m_versionBytes = bytes;
}

void CSound::SetVersionBudget(CVersionBudget* budget)
{
    std::lock_guard guard(m_lock);
    if (budget == m_budget)
        return;
    if (m_budget != nullptr)
        m_budget->Add(-m_versionBytes);
    m_budget = budget;
    if (m_budget != nullptr)
        m_budget->Add(m_versionBytes);
}

std::vector<CSound::VersionUse> CSound::GetVersionUses()
{
    std::lock_guard guard(m_lock);
    std::vector<VersionUse> uses;
    uses.reserve(m_versions.size());
    for (const Version& version : m_versions)
        uses.push_back(VersionUse{version.tempoKey, version.lastUse, GetVersionBytes(version)});
    return uses;
}

void CSound::DropVersion(int32_t tempoKey)
{
    std::lock_guard guard(m_lock);
    const int32_t index = FindVersion(tempoKey);
    if (index < 0)
        return;
    m_versions.erase(m_versions.begin() + index);
    RecountVersions();
}
