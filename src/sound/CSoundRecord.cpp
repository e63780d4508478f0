// The drum's stored record, shared by song files and presets. Kept apart from the drum's audio
// code because it changes for a different reason: the file layout, not the sound.

#include "effects/EffectArchive.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CFormatException.h"
#include "sound/CSound.h"

#include <climits>
#include <cstdint>
#include <utility>

namespace
{
constexpr int32_t kRecordVersion = 3;
constexpr int32_t kOldestRecordVersion = 1;

// The ranges the audio screen keeps the settings in. A record from elsewhere is pulled into them,
// since a stretch length of 0, a trim window outside the sample or a level far past unity would
// make the drum divide by zero, read past its sample or overflow the mix.
constexpr int32_t kMaxStretchLength = 64;
constexpr int32_t kMaxPitch = 4 * 288 + 11 * 24 + 23;
constexpr int32_t kMaxVolume = 256;
constexpr int32_t kMaxAccent = 512;
constexpr int32_t kMaxPan = 256;

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// `frameCount` is the loaded sample's length, or -1 when no audio was read and the trim window
// cannot be checked yet.
CSound::Shaping Sanitise(CSound::Shaping shaping, int32_t frameCount)
{
    shaping.stretchLength = Clamp(shaping.stretchLength, 1, kMaxStretchLength);
    shaping.stretchStart = Clamp(shaping.stretchStart, 0, shaping.stretchLength - 1);
    // Stretch resampling loops, wrapping a read position once: an output that runs past the
    // stretch length starts the sample again, and one that would run past twice its length is
    // cut there.
    shaping.stretchOutputLength =
        Clamp(shaping.stretchOutputLength, 1, 2 * shaping.stretchLength - shaping.stretchStart);
    shaping.pitch = Clamp(shaping.pitch, -kMaxPitch, kMaxPitch);
    shaping.fadeInLength = shaping.fadeInLength < 0 ? 0 : shaping.fadeInLength;
    shaping.fadeOutLength = shaping.fadeOutLength < 0 ? 0 : shaping.fadeOutLength;
    const int32_t limit = frameCount >= 0 ? frameCount : INT32_MAX;
    shaping.trimStart = Clamp(shaping.trimStart, 0, limit);
    shaping.trimLength = Clamp(shaping.trimLength, 0, limit - shaping.trimStart);
    return shaping;
}
} // namespace

void CSound::Serialize(CArchiveWriter& archive)
{
    const Shaping shaping = GetShaping();
    archive.WriteInt32(kRecordVersion);
    archive.WriteString(GetFileName());
    archive.WriteString(GetFolder());
    archive.WriteInt32(IsReversed() ? 1 : 0);
    archive.WriteInt32(shaping.stretchOn);
    archive.WriteInt32(shaping.stretchLength);
    archive.WriteInt32(shaping.stretchStart);
    archive.WriteInt32(shaping.stretchOutputLength);
    archive.WriteInt32(shaping.trimOn);
    archive.WriteInt32(shaping.trimStart);
    archive.WriteInt32(shaping.trimLength);
    archive.WriteInt32(shaping.fadeInLength);
    archive.WriteInt32(shaping.fadeOutLength);
    archive.WriteInt32(shaping.tuningOn);
    archive.WriteInt32(shaping.pitch);
    archive.WriteInt32(GetVolume());
    archive.WriteInt32(GetAccent());
    archive.WriteInt32(GetPan());
    archive.WriteInt32(IsMuted() ? 1 : 0);
    for (int slot = 0; slot < kEffectSlotCount; ++slot)
    {
        const CEffect* effect = GetEffect(slot);
        archive.WriteInt32(effect ? 1 : 0);
        if (effect)
            WriteEffect(archive, *effect);
    }
}

void CSound::Serialize(CArchiveReader& archive, bool loadAudio)
{
    const int32_t version = archive.ReadInt32();
    if (version < kOldestRecordVersion || version > kRecordVersion)
        throw CFormatException();

    Clear();
    std::string fileName = archive.ReadString();
    std::string folder = archive.ReadString();
    if (loadAudio)
    {
        // Clear left the name empty, so Load never takes the record's sample for the current one
        // and always fetches the audio (from the song's embedded audio first, then the library).
        Load(fileName, folder, false);
    }
    else
    {
        SetSource(std::move(fileName), std::move(folder));
    }

    const int32_t reversed = version >= 3 ? archive.ReadInt32() : 0;
    Shaping shaping;
    shaping.stretchOn = archive.ReadInt32();
    shaping.stretchLength = archive.ReadInt32();
    shaping.stretchStart = archive.ReadInt32();
    shaping.stretchOutputLength = archive.ReadInt32();
    shaping.trimOn = archive.ReadInt32();
    shaping.trimStart = archive.ReadInt32();
    shaping.trimLength = archive.ReadInt32();
    shaping.fadeInLength = archive.ReadInt32();
    shaping.fadeOutLength = archive.ReadInt32();
    shaping.tuningOn = archive.ReadInt32();
    shaping.pitch = archive.ReadInt32();
    SetShaping(Sanitise(shaping, loadAudio ? GetSample().GetFrameCount() : -1));
    SetVolume(Clamp(archive.ReadInt32(), 0, kMaxVolume));
    SetAccent(Clamp(archive.ReadInt32(), 0, kMaxAccent));
    SetPan(Clamp(archive.ReadInt32(), 0, kMaxPan));
    SetMuted(version >= 2 ? archive.ReadInt32() != 0 : false);

    for (int slot = 0; slot < kEffectSlotCount; ++slot)
    {
        if (archive.ReadInt32() != 0)
            PlaceEffect(slot, ReadEffect(archive));
    }

    // The embedded and library audio is in the file's order; a reversed drum turns its own copy.
    if (loadAudio)
        SetReversed(reversed != 0);
    else
        StoreReversedFlag(reversed != 0);
}
