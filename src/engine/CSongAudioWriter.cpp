#include "engine/CSongAudioWriter.h"

#include "engine/CSongMidiWriter.h"
#include "engine/CTemporaryOutput.h"
#include "engine/CWriteAudioError.h"
#include "platform/CSynchLock.h"
#include "song/CPatternLoop.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "sound/CBuildCancel.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CWavFile.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string_view>

namespace
{
bool IsOgg(int32_t format)
{
    return format == WriteRequest::kOggHigh || format == WriteRequest::kOggWeb;
}

CWavFile::Return Open(CWavFile& writer, const std::string& path, int32_t format)
{
    switch (format)
    {
    case WriteRequest::kOggHigh:
        return writer.OpenOgg(path, 0.6f);
    case WriteRequest::kOggWeb:
        return writer.OpenOgg(path, 0.2f);
    case WriteRequest::kFlac:
        return writer.OpenFlac(path);
    default:
        return writer.OpenWav(path);
    }
}

// Frames rendered at a time, whatever the length of the bar, so the memory a write needs never
// grows with it. The level ramps are taken from the whole bar, so the blocks add up to exactly
// the frames of the bar rendered whole.
constexpr int32_t kBlockFrames = 1 << 14;

// The Ogg encoder shapes the start of a stream from all the frames of the write that first gives
// it more than a long window (at most 8192 frames), so how the first frames are cut into writes
// changes the bytes of the file. Until this many frames are written, bars go to it whole, up to
// this larger block, as they always have, and Ogg files come out the same as before.
constexpr int64_t kOggStartFrames = 1 << 14;
constexpr int32_t kOggStartBlockFrames = 1 << 20;

int64_t BarLength(const SongPosition& p)
{
    // A visit without a tempo has no length in time; it adds nothing rather than dividing by 0.
    return p.tempo > 0 ? static_cast<int64_t>(p.beatsPerBar) * CSong::kFramesPerMinute / p.tempo : 0;
}

// How each copy's bars reach back round the start of the play order. A seamless loop always
// carries the wrapped tails; otherwise the copies are the passes of playback: the first starts
// in silence, later ones follow a pass that rang on while the song loops.
TailWrap CopyWrap(int32_t tail, int32_t copy)
{
    if (tail == WriteRequest::kTailWrap)
        return TailWrap::Always;
    return copy == 0 ? TailWrap::Never : TailWrap::IfLooping;
}

// Fades a block holding frames [first, first + count) of a ring-out of `total` frames: each of
// the last kFadeFrames (or all of a shorter ring-out) keeps the share of the fade still to come
// after it, so the file's last frame is silent.
void FadeRingOut(CSampleBuffer& block, int32_t count, int64_t first, int32_t total)
{
    const int32_t fade = std::min(CSongAudioWriter::kFadeFrames, total);
    const int64_t fadeStart = total - fade;
    for (auto i = static_cast<int32_t>(std::max<int64_t>(0, fadeStart - first)); i < count; ++i)
    {
        const int64_t after = total - (first + i) - 1;
        StereoFrame& frame = block[i];
        frame.left = static_cast<int16_t>(frame.left * after / fade);
        frame.right = static_cast<int16_t>(frame.right * after / fade);
    }
}

} // namespace

std::vector<SongPosition> CSongAudioWriter::SelectedVisits(CSong& song)
{
    std::vector<SongPosition> visits;
    const SongPosition end = song.GetSelectionEnd();
    for (SongPosition p = song.GetSelectionStart(); !p.IsEmpty() && !p.IsSameVisit(end);
         p = song.GetNextPosition(p, false))
        visits.push_back(p);
    return visits;
}

namespace
{
// One file of a split before it is named: what it is named after (a drum's sample name, a track's
// number), the number the user knows its drum or track by, and what sounds in it.
struct SplitPart
{
    std::string label;
    int32_t number;
    SoloLists solo;
};

// The labels of a split's files, one per part, none the same as another: two drums may play the
// same sample, and the second file of one name would overwrite the first. A label that several
// parts share gets each part's number; should that meet a label another part has by itself, the
// number is added again until it is free. Labels that no other part has stay exactly as they are,
// since scripts find the files by them.
std::vector<std::string> UniqueLabels(const std::vector<SplitPart>& parts)
{
    std::map<std::string, int32_t> uses;
    for (const SplitPart& part : parts)
        ++uses[part.label];
    std::set<std::string> taken;
    for (const SplitPart& part : parts)
    {
        if (uses[part.label] == 1)
            taken.insert(part.label);
    }
    std::vector<std::string> labels;
    labels.reserve(parts.size());
    for (const SplitPart& part : parts)
    {
        std::string label = part.label;
        if (uses[part.label] > 1)
        {
            // Each numbered label ends in its own part's number, so two of them can never meet;
            // only a label kept as it was can be in the way.
            const std::string suffix = "-" + std::to_string(part.number);
            do
                label += suffix;
            while (taken.count(label) != 0);
            taken.insert(label);
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

void Check(CWavFile::Return code, const CWavFile& writer, const std::string& file)
{
    if (code != CWavFile::Return::Success)
        throw CWriteAudioError::FromSystemError(file, writer.GetLastError());
}

std::string Megabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}
} // namespace

int32_t CSongAudioWriter::ResolveTail(CSong& song, int32_t tail)
{
    if (tail != WriteRequest::kTailFromLoop)
        return tail;
    return song.GetLoop() != 0 ? WriteRequest::kTailWrap : WriteRequest::kTailCut;
}

std::string CSongAudioWriter::BaseName(const std::string& fileName)
{
    for (const std::string ending : {".wav", ".ogg", ".flac", ".mid"})
    {
        if (fileName.ends_with(ending))
            return fileName.substr(0, fileName.size() - ending.size());
    }
    return fileName;
}

const char* CSongAudioWriter::Extension(int32_t format)
{
    switch (format)
    {
    case WriteRequest::kOggHigh:
    case WriteRequest::kOggWeb:
        return ".ogg";
    case WriteRequest::kFlac:
        return ".flac";
    case WriteRequest::kMidi:
        return ".mid";
    default:
        return ".wav";
    }
}

std::vector<CSongAudioWriter::OutputFile> CSongAudioWriter::PlanFiles(CSong& song,
                                                                      const WriteRequest& request)
{
    CSynchLock lock(song.GetLock());
    std::vector<SplitPart> parts;
    switch (request.mode)
    {
    case WriteRequest::kFilePerDrum:
        for (int32_t i = 0; i < song.GetSoundCount(); ++i)
        {
            const CSound* sound = song.GetSound(i);
            if (sound->HasSample())
                parts.push_back({sound->GetDisplayName(), i + 1, SoloLists{{i}, {}}});
        }
        break;
    case WriteRequest::kFilePerTrack:
        for (int32_t i = 0; i < song.GetTrackCount(); ++i)
        {
            if (song.GetTrack(i)->HasPatterns())
                parts.push_back({std::to_string(i + 1), i + 1, SoloLists{{}, {i}}});
        }
        break;
    default:
        assert(request.mode == WriteRequest::kSingleFile);
        // Every track and drum sounds here, whatever the song's own solo lists say.
        return {OutputFile{request.fileName, SoloLists{}}};
    }

    // Both splits are named by one rule, so neither can hand two files the same name.
    const std::string base = BaseName(request.fileName);
    const char* extension = Extension(request.format);
    const std::vector<std::string> labels = UniqueLabels(parts);
    std::vector<OutputFile> files;
    files.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        files.push_back({base + "-" + labels[i] + extension, std::move(parts[i].solo)});
    return files;
}

std::vector<CSongAudioWriter::OutputFile> CSongAudioWriter::PlanDrumStems(CSong& song)
{
    WriteRequest request;
    request.mode = WriteRequest::kFilePerDrum;
    std::vector<OutputFile> stems = PlanFiles(song, request);
    // An empty base name and the WAV extension leave "-LABEL.wav".
    for (OutputFile& stem : stems)
        stem.name = stem.name.substr(1, stem.name.size() - 1 - std::string_view(".wav").size());
    return stems;
}

CSongAudioWriter::Result CSongAudioWriter::WriteAudioFile(CSong& song, const WriteRequest& request)
{
    return WriteAudioFile(song, request, Progress{});
}

CSongAudioWriter::Result CSongAudioWriter::WriteAudioFile(CSong& song, const WriteRequest& request,
                                                          const Progress& progress)
{
    assert(request.copies >= 1);
    assert(request.format >= WriteRequest::kWav && request.format < WriteRequest::kFormatCount);
    CSynchLock lock(song.GetLock());
    CPattern* pattern = nullptr;
    if (request.pattern >= 0)
    {
        pattern = request.pattern < song.GetPatternCount() ? song.GetPattern(request.pattern) : nullptr;
        if (!pattern)
            throw CWriteAudioError("The song has no pattern " + std::to_string(request.pattern + 1) + ".");
        // A loop of one pattern has no tracks to split by, and its notes are not written.
        if (request.format == WriteRequest::kMidi || request.mode == WriteRequest::kFilePerTrack)
            throw CWriteAudioError("A pattern loop is written as audio, in one file or one per drum.");
    }
    if (request.format == WriteRequest::kMidi)
        return CSongMidiWriter::Write(song, request, progress);

    const std::vector<OutputFile> files = PlanFiles(song, request);
    const std::vector<SongPosition> visits =
        pattern ? std::vector<SongPosition>{CPatternLoop::FindRoundPosition(song, pattern)}
                : SelectedVisits(song);
    const int64_t barsTotal =
        static_cast<int64_t>(visits.size()) * request.copies * static_cast<int64_t>(files.size());
    int64_t barsDone = 0;

    // Each file rings out for as long as its own sounds do, after its last copy.
    // A pattern loop has no loop switch: by default it starts in silence, as pattern mode does.
    const int32_t tail = pattern && request.tail == WriteRequest::kTailFromLoop
                             ? WriteRequest::kTailCut
                             : ResolveTail(song, request.tail);
    const TailWrap lastWrap = CopyWrap(tail, request.copies - 1);
    // The rounds of a pattern loop, made afresh for each file.
    const auto startLoop = [&song, pattern, tail]
    {
        return pattern ? std::make_unique<CPatternLoop>(song, pattern, tail == WriteRequest::kTailWrap)
                       : nullptr;
    };
    std::vector<CSong::RingOut> ringOuts(files.size());
    if (tail == WriteRequest::kTailRing && !visits.empty())
    {
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (pattern)
            {
                const auto loop = startLoop();
                for (int32_t copy = 1; copy < request.copies; ++copy)
                    loop->Advance();
                ringOuts[i] = loop->MeasureRingOut(files[i].solo);
            }
            else
                ringOuts[i] = song.MeasureRingOut(visits.back(), files[i].solo, lastWrap);
        }
    }

    // A WAV file cannot describe more than 4 GB of frames; finding that out after hours of
    // writing would waste them, so such a write is refused before it starts.
    if (request.format == WriteRequest::kWav)
    {
        int64_t frames = 0;
        for (const SongPosition& p : visits)
            frames += BarLength(p);
        int32_t longestRingOut = 0;
        for (const CSong::RingOut& ringOut : ringOuts)
            longestRingOut = std::max(longestRingOut, ringOut.frames);
        const uint64_t bytes =
            (static_cast<uint64_t>(frames) * static_cast<uint64_t>(request.copies) + longestRingOut) * 4;
        if (!files.empty() && bytes > CWavFile::kMaxDataBytes)
            throw CWriteAudioError(
                "\"" + files.front().name + "\" would hold " + Megabytes(bytes) +
                " of audio, more than a WAV file can hold (4 GB). Choose an Ogg or the FLAC format "
                "or write fewer bars or copies.");
    }

    Result result;
    std::string current;
    // A version of a slow tempo can take seconds to build inside one block; the stop reaches it.
    const CBuildCancel::Scope buildCancel(progress.cancel);
    try
    {
        std::vector<std::unique_ptr<CTemporaryOutput>> finished;
        CSampleBuffer block;
        for (size_t fileIndex = 0; fileIndex < files.size(); ++fileIndex)
        {
            const OutputFile& file = files[fileIndex];
            current = file.name;
            auto output = std::make_unique<CTemporaryOutput>(file.name);
            CWavFile writer;
            Check(Open(writer, output->GetPath(), request.format), writer, file.name);
            int64_t written = 0;
            const std::unique_ptr<CPatternLoop> loop = startLoop();
            for (int32_t copy = 0; copy < request.copies; ++copy)
            {
                const TailWrap wrap = CopyWrap(tail, copy);
                if (loop && copy > 0)
                    loop->Advance();
                for (const SongPosition& p : visits)
                {
                    const int64_t length = BarLength(p);
                    const int32_t blockFrames = IsOgg(request.format) && written < kOggStartFrames
                                                    ? kOggStartBlockFrames
                                                    : kBlockFrames;
                    int64_t offset = 0;
                    do
                    {
                        // Checked in every block, so that even a bar of hours stops at once. The
                        // temporary file goes with the output; what was under the name stays.
                        if (progress.cancel && progress.cancel->load())
                        {
                            result.cancelled = true;
                            return result;
                        }
                        const auto count =
                            static_cast<int32_t>(std::min<int64_t>(blockFrames, length - offset));
                        if (count > 0)
                        {
                            if (block.GetFrameCount() < count)
                                block.Allocate(count);
                            if (loop)
                                loop->Mix(block, 0, static_cast<int32_t>(offset), count, file.solo);
                            else
                                song.MixBarBlock(block, 0, p, static_cast<int32_t>(offset), count, file.solo,
                                                 wrap, copy);
                            Check(writer.Write(block.Data(), count), writer, file.name);
                            written += count;
                        }
                        offset += blockFrames;
                    } while (offset < length);
                    ++barsDone;
                    if (progress.report)
                        progress.report(barsDone, barsTotal);
                }
            }
            const CSong::RingOut& ringOut = ringOuts[fileIndex];
            for (int32_t offset = 0; offset < ringOut.frames; offset += kBlockFrames)
            {
                if (progress.cancel && progress.cancel->load())
                {
                    result.cancelled = true;
                    return result;
                }
                const int32_t count = std::min(kBlockFrames, ringOut.frames - offset);
                if (block.GetFrameCount() < count)
                    block.Allocate(count);
                if (loop)
                    loop->MixRingOut(block, 0, offset, count, file.solo);
                else
                    song.MixRingOut(block, 0, visits.back(), offset, count, file.solo, lastWrap,
                                    request.copies - 1);
                if (ringOut.stillSounding)
                    FadeRingOut(block, count, offset, ringOut.frames);
                Check(writer.Write(block.Data(), count), writer, file.name);
            }
            Check(writer.Close(), writer, file.name);
            output->Sync();
            finished.push_back(std::move(output));
        }
        // Every file of a split takes its name only once all are complete.
        CTemporaryOutput::CommitTogether(finished, result.files, current);
    }
    catch (const CBuildCancelled&)
    {
        // As a stop between blocks: the file being written went with its temporary output.
        result.cancelled = true;
    }
    catch (const std::bad_alloc&)
    {
        throw CWriteAudioError::OutOfMemory(current);
    }
    return result;
}
