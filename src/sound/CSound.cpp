#include "sound/CSound.h"

#include "platform/TextCase.h"
#include "sound/CSoundLibrary.h"
#include "sound/CSoundPath.h"
#include "sound/CVersionBudget.h"
#include "sound/CWavFile.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

CSound::CSound(CSoundLibrary* library) : m_library(library) {}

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

void CSound::SetSharedSample(std::shared_ptr<const CSampleBuffer> sample)
{
    // The old audio is freed after the lock is dropped, so the renderer does not wait for it.
    std::shared_ptr<const CSampleBuffer> old;
    std::lock_guard guard(m_lock);
    old = std::move(m_sample);
    m_sample = std::move(sample);
    DropVersions();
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

    auto shared = std::make_shared<CSampleBuffer>(std::move(sample));
    std::lock_guard guard(m_lock);
    m_sample = std::move(shared);
    m_reversed = 0;
    m_trimOn = 0;
    m_trimStart = 0;
    m_trimLength = Sample().GetFrameCount();
    m_fadeInLength.store(0, std::memory_order_relaxed);
    m_fadeOutLength.store(0, std::memory_order_relaxed);
    if (reset)
    {
        m_stretchOn = 0;
        m_stretchLength = kDefaultStretchLength;
        m_stretchStart = kDefaultStretchStart;
        m_stretchOutputLength = kDefaultStretchOutputLength;
        m_tuningOn = 0;
        m_pitch = 0;
    }
    m_fileName = fileName;
    m_folder = normalFolder;
    DropVersions();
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
        ++m_generation;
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
    std::lock_guard guard(m_lock);
    if (m_stretchOn != 0 && m_stretchLength == length && m_stretchStart == start &&
        m_stretchOutputLength == outputLength)
        return;
    m_stretchOn = 1;
    m_stretchLength = length;
    m_stretchStart = start;
    m_stretchOutputLength = outputLength;
    DropVersions();
}

void CSound::ClearStretch()
{
    std::lock_guard guard(m_lock);
    if (m_stretchOn == 0)
        return;
    m_stretchOn = 0;
    DropVersions();
}

void CSound::SetTrim(int32_t start, int32_t length, int32_t fadeIn, int32_t fadeOut)
{
    std::lock_guard guard(m_lock);
    if (m_trimOn != 0 && m_trimStart == start && m_trimLength == length && GetFadeInLength() == fadeIn &&
        GetFadeOutLength() == fadeOut)
        return;
    m_trimOn = 1;
    m_trimStart = start;
    m_trimLength = length;
    m_fadeInLength.store(fadeIn, std::memory_order_relaxed);
    m_fadeOutLength.store(fadeOut, std::memory_order_relaxed);
    DropVersions();
}

void CSound::ClearTrim()
{
    std::lock_guard guard(m_lock);
    if (m_trimOn == 0)
        return;
    m_trimOn = 0;
    DropVersions();
}

void CSound::SetTuning(int32_t pitch)
{
    std::lock_guard guard(m_lock);
    if (m_tuningOn != 0 && m_pitch == pitch)
        return;
    m_tuningOn = 1;
    m_pitch = pitch;
    DropVersions();
}

void CSound::ClearTuning()
{
    std::lock_guard guard(m_lock);
    if (m_tuningOn == 0)
        return;
    m_tuningOn = 0;
    DropVersions();
}

void CSound::SetReversed(bool reversed)
{
    std::lock_guard guard(m_lock);
    if ((m_reversed != 0) == reversed)
        return;
    m_reversed = reversed ? 1 : 0;
    if (Sample().GetFrameCount() > 0)
    {
        ReverseSample();
        DropVersions();
    }
}

void CSound::ReverseSample()
{
    // Audio that an edit history also holds stays as it is there: the drum turns a copy of its
    // own. Audio that only the drum holds is turned in place.
    if (m_sample.use_count() == 1)
    {
        // Every buffer the drum holds was made here as a non-const object; only the handle is
        // const.
        auto* frames = const_cast<StereoFrame*>(m_sample->Data());
        std::reverse(frames, frames + m_sample->GetFrameCount());
        return;
    }
    CSampleBuffer reversed(*m_sample);
    std::reverse(reversed.Data(), reversed.Data() + reversed.GetFrameCount());
    m_sample = std::make_shared<CSampleBuffer>(std::move(reversed));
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
    std::lock_guard guard(m_lock);
    m_stretchOn = shaping.stretchOn;
    m_stretchLength = shaping.stretchLength;
    m_stretchStart = shaping.stretchStart;
    m_stretchOutputLength = shaping.stretchOutputLength;
    m_trimOn = shaping.trimOn;
    m_trimStart = shaping.trimStart;
    m_trimLength = shaping.trimLength;
    m_fadeInLength.store(shaping.fadeInLength, std::memory_order_relaxed);
    m_fadeOutLength.store(shaping.fadeOutLength, std::memory_order_relaxed);
    m_tuningOn = shaping.tuningOn;
    m_pitch = shaping.pitch;
    DropVersions();
}

void CSound::StoreReversedFlag(bool reversed)
{
    std::lock_guard guard(m_lock);
    m_reversed = reversed ? 1 : 0;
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
        ++m_generation;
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
        // own effects (and their running state) while this pass works unlocked.
        CSampleBuffer source;
        EffectSlots effects;
        uint64_t generation = 0;
        {
            std::lock_guard guard(m_lock);
            const int32_t index = FindVersion(key);
            if (index < 0)
                continue;
            Version& version = m_versions[static_cast<size_t>(index)];
            if (!CopyEffects(effects))
            {
                // An effect of a class that cannot be copied runs in place, which is only safe
                // while the renderer is kept out.
                BuildStage2(version);
                RecountVersions();
                continue;
            }
            source = version.stage1.GetFrameCount() > 0 ? version.stage1 : Sample();
            generation = m_generation;
        }

        CSampleBuffer processed = ProcessEffects(source, effects);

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

bool CSound::CopyEffects(EffectSlots& copies) const
{
    for (size_t slot = 0; slot < m_effects.size(); ++slot)
    {
        const CEffect* effect = m_effects[slot].get();
        if (effect == nullptr)
            continue;
        const CEffectClassList::Record* record = CEffectClassList::FindByEffect(*effect);
        if (record == nullptr)
            return false;
        // Its table is the whole persistent state; the running state is reset before use.
        copies[slot] = CEffectClassList::Create(*record);
        copies[slot]->ReplaceTable(effect->GetTable());
    }
    return true;
}

void CSound::ForgetVersions(std::vector<int32_t> tempos)
{
    std::lock_guard guard(m_lock);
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

int32_t CSound::GetVersionIndex(int32_t tempo)
{
    const int32_t key = m_stretchOn != 0 ? tempo : 0;
    const uint64_t use = m_budget != nullptr ? m_budget->NextUse() : 0;
    const int32_t found = FindVersion(key);
    if (found >= 0)
    {
        m_versions[static_cast<size_t>(found)].lastUse = use;
        return found;
    }
    Version version;
    version.tempoKey = key;
    version.lastUse = use;
    BuildStage1(version);
    BuildStage2(version);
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

CSampleBuffer CSound::GetProcessed(int32_t tempo)
{
    std::lock_guard guard(m_lock);
    return GetVersion(GetVersionIndex(tempo));
}

int32_t CSound::GetProcessedLength(int32_t tempo)
{
    std::lock_guard guard(m_lock);
    return GetVersion(GetVersionIndex(tempo)).GetFrameCount();
}

void CSound::DropVersions()
{
    m_versions.clear();
    ++m_generation;
    RecountVersions();
}

namespace
{
int64_t VersionBytes(const CSound::Version& version)
{
    return (int64_t{version.stage1.GetFrameCount()} + version.stage2.GetFrameCount()) *
           static_cast<int64_t>(sizeof(StereoFrame));
}
} // namespace

void CSound::RecountVersions()
{
    int64_t bytes = 0;
    for (const Version& version : m_versions)
        bytes += VersionBytes(version);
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
        uses.push_back(VersionUse{version.tempoKey, version.lastUse, VersionBytes(version)});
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
