#include "sound/CDrumPreset.h"

#include "effects/CEffectClassList.h"
#include "platform/CArchiveException.h"
#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "sound/CSound.h"

#include <algorithm>

std::string CDrumPreset::CompletePath(std::string path)
{
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".bri") == 0)
        path += "xPulse2Preset";
    return path;
}

void CDrumPreset::Save(const std::filesystem::path& path, CSound& sound)
{
    try
    {
        CArchiveWriter archive(path);
        sound.Serialize(archive);
        archive.Commit();
    }
    catch (const CArchiveFileException&)
    {
        throw Error(kSaveErrorMessage);
    }
    catch (const CArchiveException&)
    {
        throw Error(kSaveErrorMessage);
    }
}

std::unique_ptr<CSound> CDrumPreset::Read(const std::filesystem::path& path)
{
    CArchiveReader archive(path);
    auto preset = std::make_unique<CSound>();
    preset->Serialize(archive, false);
    return preset;
}

void CDrumPreset::Apply(const CSound& preset, CSound& target, const Choices& choices)
{
    if (choices.soundFile)
        target.Load(preset.GetFileName(), preset.GetFolder(), false);
    if (target.GetFileName().empty())
        return;
    // The reverse switch belongs with the sample: a preset made of a reversed sound is heard
    // reversed, and one made of a plain sound plain, whichever way the drum was turned before.
    if (choices.soundFile)
        target.SetReversed(preset.IsReversed());

    if (choices.envelopeAndTrim)
    {
        if (preset.IsTrimOn())
        {
            target.ClearStretch();
            // The preset's window was cut for its own sample; the drum's may be shorter, and a
            // window past its end would be read from beyond the audio.
            const int32_t frames = target.GetSample().GetFrameCount();
            const int32_t start = std::clamp(preset.GetTrimStart(), 0, frames);
            const int32_t length = std::clamp(preset.GetTrimLength(), 0, frames - start);
            target.SetTrim(start, length, preset.GetFadeInLength(), preset.GetFadeOutLength());
        }
        else
        {
            target.ClearTrim();
        }
    }
    if (choices.tuning)
    {
        if (preset.IsTuningOn())
        {
            target.ClearStretch();
            target.SetTuning(preset.GetPitch());
        }
        else
        {
            target.ClearTuning();
        }
    }
    if (choices.stretchToFit)
    {
        if (preset.IsStretchOn())
        {
            target.ClearTuning();
            target.ClearTrim();
            target.SetStretch(preset.GetStretchLength(), preset.GetStretchStart(),
                              preset.GetStretchOutputLength());
        }
        else
        {
            target.ClearStretch();
        }
    }
    if (choices.accentAndPan)
    {
        target.SetAccent(preset.GetAccent());
        target.SetPan(preset.GetPan());
    }
    if (choices.effects)
    {
        for (int slot = 0; slot < CSound::kEffectSlotCount; ++slot)
        {
            const CEffect* effect = preset.GetEffect(slot);
            if (effect)
                target.SetEffect(slot, CEffectClassList::FindByEffect(*effect), effect);
            else
                target.SetEffect(slot, nullptr, nullptr);
        }
    }
}

void CDrumPreset::ApplyFile(const std::filesystem::path& path, CSound& target, const Choices& choices)
{
    std::unique_ptr<CSound> preset;
    try
    {
        preset = Read(path);
        Apply(*preset, target, choices);
    }
    catch (const CArchiveFileException&)
    {
        throw Error(kOpenErrorCheckFile);
    }
    catch (const CArchiveException&)
    {
        throw Error(kOpenErrorCheckFile);
    }
    catch (const std::runtime_error& error)
    {
        // Unknown record versions and samples that cannot be found or read say what went wrong.
        throw Error(std::string(kOpenErrorPrefix) + error.what());
    }
}
