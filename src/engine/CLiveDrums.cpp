/*
 * Turns a song's drums into ready-made float hits and plays them from note events. Prepare mixes
 * each drum once under the song lock and records which note plays it. NoteOn then only claims a
 * voice and sets its start and gain, and MixInto adds the voices to the output, moves them on and
 * frees those that have ended.
 */
#include "engine/CLiveDrums.h"

#include "engine/CMidiNoteMap.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/HitStrikes.h"
#include "sound/CSound.h"

#include <algorithm>
#include <tuple>

namespace
{
constexpr float kSampleScale = 1.0F / 32768.0F;
} // namespace

std::shared_ptr<CLiveDrums> CLiveDrums::Prepare(CSong& song, const CMidiNoteMap& notes)
{
    auto drums = std::make_shared<CLiveDrums>();
    // The array starts out as zeros, and 0 is a valid drum, so unmapped notes need kNoDrum written
    // in.
    drums->m_drumOfNote.fill(kNoDrum);
    CSynchLock lock(song.GetLock());
    const std::vector<int32_t> chosen = notes.ChooseNotes(song);
    const int32_t tempo = song.GetStartTempo();
    // A hit is as loud as one of the first track at the start of its envelope.
    int32_t leftGain = 0;
    int32_t rightGain = 0;
    if (const CTrack* track = song.GetTrackCount() > 0 ? song.GetTrack(0) : nullptr)
    {
        // The track lock is taken while the song lock is held; keep this order wherever both are
        // needed.
        CSynchLock trackLock(track->GetLock());
        std::tie(leftGain, rightGain) = track->Gains(song.GetMasterVolume(), song.GetMasterVolume());
    }
    // Sized for every drum before any is skipped, so a skipped drum keeps an empty hit and the
    // indexes still match the kit.
    drums->m_hits.resize(chosen.size());
    for (size_t drum = 0; drum < chosen.size(); ++drum)
    {
        CSound* sound = song.GetSound(static_cast<int32_t>(drum));
        if (chosen[drum] < 0 || chosen[drum] > 127 || !sound || tempo <= 0)
            continue;
        const int32_t length = sound->GetProcessedLength(tempo);
        if (length <= 0)
            continue;
        std::vector<MixFrame> mixed(static_cast<size_t>(length), MixFrame{0, 0});
        sound->Mix(mixed.data(), 0, 0, length, leftGain << 16, 0, rightGain << 16, 0, false, tempo);
        std::vector<float>& hit = drums->m_hits[drum];
        hit.reserve(static_cast<size_t>(length) * 2);
        for (const MixFrame& frame : mixed)
        {
            hit.push_back(static_cast<float>(std::clamp(frame.left, -32768, 32767)) * kSampleScale);
            hit.push_back(static_cast<float>(std::clamp(frame.right, -32768, 32767)) * kSampleScale);
        }
        // Set only once the hit is filled, so a mapped note leads to a hit of at least one frame.
        // If two drums share a note, the later one gets it.
        drums->m_drumOfNote[static_cast<size_t>(chosen[drum])] = static_cast<int32_t>(drum);
    }
    return drums;
}

int32_t CLiveDrums::GetDrumForNote(int32_t note) const noexcept
{
    return note >= 0 && note < 128 ? m_drumOfNote[static_cast<size_t>(note)] : kNoDrum;
}

void CLiveDrums::NoteOn(int32_t note, int32_t velocity, uint32_t frame) noexcept
{
    const int32_t drum = GetDrumForNote(note);
    if (drum == kNoDrum || velocity <= 0)
        return;
    Voice* slot = &m_voices[0];
    for (Voice& voice : m_voices)
    {
        if (voice.drum == kNoDrum)
        {
            slot = &voice;
            break;
        }
        // Remembers the voice furthest into its hit, which is replaced if the search finds no free
        // one.
        if (voice.position > slot->position)
            slot = &voice;
    }
    slot->drum = drum;
    // A start at frame 100 gives position -100. For a 300-frame hit and blocks of 256, MixInto
    // fills frames 100 to 255 and moves the position to 156; the next block plays the remaining
    // 144 frames and frees the voice.
    slot->position = -static_cast<int64_t>(frame);
    slot->gain = static_cast<float>(HitStrikes::VelocityFactor(std::min(velocity, 127))) /
                 static_cast<float>(HitStrikes::kUnityFactor);
}

void CLiveDrums::MixInto(float* left, float* right, uint32_t frames) noexcept
{
    for (Voice& voice : m_voices)
    {
        if (voice.drum == kNoDrum)
            continue;
        const std::vector<float>& hit = m_hits[static_cast<size_t>(voice.drum)];
        const auto length = static_cast<int64_t>(hit.size() / 2);
        const int64_t first = std::max<int64_t>(0, -voice.position);
        // Ends at the block or at the hit's last frame, whichever comes first. A voice still
        // waiting beyond this block gets an empty range and just moves closer to its start.
        const int64_t last = std::min<int64_t>(frames, length - voice.position);
        for (int64_t i = first; i < last; ++i)
        {
            const auto at = static_cast<size_t>(voice.position + i) * 2;
            left[i] += hit[at] * voice.gain;
            right[i] += hit[at + 1] * voice.gain;
        }
        voice.position += frames;
        if (voice.position >= length)
            voice.drum = kNoDrum;
    }
}
