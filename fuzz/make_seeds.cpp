// Writes the seed corpus of the fuzz targets into the folder given on the command line: songs
// of the current and the oldest version (with drums, effects, embedded audio, patterns, tracks,
// repeat marks and tempo changes; hits with their expressions, grooves and chance seed in the
// section after the version 4 records, once with a chunk of a newer program), presets, and WAV,
// Ogg Vorbis, FLAC and AIFF samples, and MIDI files in the shapes sequencers write.

#include "effects/CEffectClassList.h"
#include "engine/MidiFileBytes.h"
#include "platform/CArchiveWriter.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/HitExpression.h"
#include "sound/CSound.h"
#include "sound/SampleFixtures.h"
#include "sound/SoundRecordFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::uint8_t prefix = 0,
          bool prefixed = false)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (prefixed)
        out.put(static_cast<char>(prefix));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> SongBytes(CSong& song, CSoundLibrary& library)
{
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library);
    return archive.GetData();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    for (const char* target : {"song", "preset", "sample", "sndfile_sample", "play", "midi"})
    {
        fs::create_directories(corpus / target);
        fs::create_directories(corpus / (std::string(target) + "-scratch"));
    }

    records::Library library;
    library.AddSample("Kit/", "a.wav", records::Ramp(24, 5));

    CSong plain;
    Save(corpus / "song" / "new.brixPulse2", SongBytes(plain, library.Get()));

    CSong rich;
    rich.AddSound();
    for (const auto& sound : rich.GetSounds())
        sound->SetLibrary(&library.Get());
    rich.GetSound(0)->Load("a.wav", "Kit/", true);
    rich.GetSound(0)->SetReversed(true);
    rich.GetSound(0)->SetEffect(0, CEffectClassList::FindByName("CDelay"));
    rich.GetSound(1)->Load("a.wav", "Kit/", true);
    rich.GetSound(1)->SetEffect(1, CEffectClassList::FindByName("CDelay"));
    rich.GetSound(1)->SetTrim(2, 10, 1, 1);
    CPattern* pattern = rich.GetPattern(0);
    pattern->EnsureLines();
    CBeat* root = pattern->GetLine(0)->GetRoot();
    root->MakeTriplet(root->GetChild(0));
    root->GetChild(0)->SetHit(1);
    rich.AddPattern()->EnsureLines();
    rich.GetTrack(1)->SetPattern(2, rich.GetPattern(1));
    rich.GetTrack(1)->GetEnvelope().SetPoint(1, 64, 100);
    rich.GetCoda(0)->SetRepeatStart(0, 1);
    rich.GetCoda(2)->SetRepeatCount(0, 1);
    rich.SwapDisplayPositions(0, 1);
    rich.GetTempoChange(1)->SetTempo(90);
    rich.GetTempoChange(1)->SetBeatsPerBar(3);
    rich.SetEmbedAllAudio(1);
    Save(corpus / "song" / "rich.brixPulse2", SongBytes(rich, library.Get()));

    // Hits with every property of their expression away from its default, left to chance by a
    // seed, and the same song with a chunk from a newer program after them.
    CSong expressive;
    expressive.AddSound();
    CPattern* groove = expressive.GetPattern(0);
    groove->EnsureLines();
    CBeat* beat = groove->GetLine(0)->GetRoot()->GetChild(0);
    beat->MakeTriplet(beat->GetChild(1));
    for (int32_t line = 0; line < 2; ++line)
    {
        for (int32_t step = 0; step < 4; ++step)
        {
            CBeat* leaf = groove->GetLine(line)->GetRoot()->GetChild(step)->GetChild(line)->GetChild(step);
            leaf->SetHit(1);
            leaf->SetAccent(step % 2);
            HitExpression expression;
            expression.velocity = 1 + 42 * step;
            expression.offset = (step - 2) * 24;
            expression.chance = 25 * (step + 1);
            expression.ratchet = 1 + 2 * step + line;
            expression.shape = static_cast<HitExpression::RatchetShape>(step % 3);
            expression.flamMs = step == 0 ? 0 : 5 + 18 * (step - 1);
            expression.grace = 10 + 30 * step;
            leaf->SetExpression(expression);
        }
    }
    expressive.GetTrack(0)->SetPattern(1, groove);
    expressive.SetChanceSeed(0x5EEDu);
    const std::vector<std::uint8_t> expressiveBytes = SongBytes(expressive, library.Get());
    Save(corpus / "song" / "expressive.brixPulse2", expressiveBytes);
    records::Layout newer;
    newer.Append(expressiveBytes).Raw("NEWR").I32(3).Raw("abc");
    Save(corpus / "song" / "newer-chunk.brixPulse2", newer.Get());

    // Grooves: templates of both grids, the song's default and a pattern's own, with humanise, on
    // top of the expressive hits.
    expressive.SetGrooveTemplates({GrooveTemplate::Shipped().at(0), GrooveTemplate::Shipped().at(2)});
    GrooveSetting songGroove;
    songGroove.swing = 667;
    songGroove.grid = GrooveSetting::Grid::Eighths;
    songGroove.templateIndex = 1;
    songGroove.timingAmount = 60;
    songGroove.humaniseMs = 9;
    songGroove.humaniseVelocity = 11;
    expressive.SetGroove(songGroove);
    CPattern* own = expressive.AddPattern();
    own->EnsureLines();
    own->GetLine(0)->GetRoot()->GetChild(1)->SetHit(1);
    expressive.GetTrack(0)->SetPattern(2, own);
    GrooveSetting ownGroove;
    ownGroove.swing = 540;
    ownGroove.templateIndex = 0;
    ownGroove.velocityAmount = 35;
    own->SetOwnGroove(ownGroove);
    Save(corpus / "song" / "grooves.brixPulse2", SongBytes(expressive, library.Get()));

    records::Layout oldest;
    oldest.I32(1).I32(100).I32(128).I32(3).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0);
    oldest.I32(1).I32(1).Str("Old").I32(1).I32(1).I32(0).I32(0).I32(1).I32(0).I32(1);
    oldest.I32(1).I32(128).I32(128).I32(1).I32(0).I32(1).I32(0);
    Save(corpus / "song" / "version1.brixPulse2", oldest.Get());

    // The player starts from the same songs, and from one with nested repeats and a stretch drum
    // at a slow tempo that mutations can push towards the limits.
    for (const auto& entry : fs::directory_iterator(corpus / "song"))
        fs::copy_file(entry.path(), corpus / "play" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        rich.GetCoda(0)->SetRepeatStart(level, 1);
        rich.GetCoda(2)->SetRepeatCount(level, 3);
    }
    rich.GetSound(0)->SetStretch(16, 10, 12);
    rich.GetTempoChange(1)->SetTempo(7);
    Save(corpus / "play" / "nested.brixPulse2", SongBytes(rich, library.Get()));

    for (int i = 0; i < 2; ++i)
    {
        CArchiveWriter preset;
        rich.GetSound(i)->Serialize(preset);
        Save(corpus / "preset" / ("drum" + std::to_string(i) + ".brixPulse2Preset"), preset.GetData());
    }

    const fixtures::Bytes wav = fixtures::Wav(fixtures::MakeFormat(1, 2, 44100, 16),
                                              fixtures::Pcm16({1, -1, 200, -200, 3000, -3000}));
    Save(corpus / "sample" / "pcm16.wav", wav, 0, true);
    const fixtures::Bytes mono8 =
        fixtures::Wav(fixtures::MakeFormat(1, 1, 22050, 8), fixtures::Bytes{0, 128, 255, 7});
    Save(corpus / "sample" / "mono8.wav", mono8, 0, true);
    const fixtures::Bytes ogg = fixtures::EncodeOgg(fixtures::Sines({440.0}, 44100, 2048, 0.5), 1, 44100);
    Save(corpus / "sample" / "tone.ogg", ogg, 1, true);

    // Short FLAC and AIFF files as libsndfile writes them, of both depths, one and two channels,
    // and a rate that needs resampling; the leading byte picks the reader as the target expects.
    const struct
    {
        const char* name;
        int format;
        int channels;
        int rate;
        std::uint8_t prefix;
    } sndfileSeeds[] = {
        {"stereo16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 0},
        {"mono24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 48000, 0},
        {"stereo16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000, 1},
        {"mono24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 44100, 1},
    };
    const fs::path scratch = corpus / "sndfile_sample-scratch";
    for (const auto& seed : sndfileSeeds)
    {
        const fs::path file = scratch / seed.name;
        fixtures::WriteSndfile(file.string(), seed.format, seed.channels, seed.rate,
                               fixtures::ToShorts(fixtures::Sines(std::vector<double>(seed.channels, 440.0),
                                                                  seed.rate, 512, 0.5)));
        Save(corpus / "sndfile_sample" / seed.name, fixtures::ReadFile(file.string()), seed.prefix, true);
        fs::remove(file);
    }

    // A type 1 file with a tempo track, one of type 0 in running status with note-offs as note-ons
    // of velocity 0, sysex, controllers and a metre change.
    midibytes::Track tempo;
    tempo.Name("Tempo").Tempo(0, 500'000).Metre(0, 4, 2).Tempo(960, 428'571).Metre(1920, 6, 3).End(3840);
    midibytes::Track drums;
    drums.Name("Drums").Program(0, 9, 0).Controller(0, 9, 7, 100);
    for (int step = 0; step < 16; ++step)
    {
        drums.NoteOn(step * 120, 9, step % 4 == 0 ? 36 : 42, 60 + step * 4);
        drums.NoteOff(step * 120 + 60, 9, step % 4 == 0 ? 36 : 42);
    }
    Save(corpus / "midi" / "type1.mid", midibytes::File(1, 480, {tempo, drums.End(1920)}));
    midibytes::Track single(true);
    single.Tempo(0, 600'000).Metre(0, 7, 3).Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    for (int step = 0; step < 14; ++step)
        single.NoteOn(step * 48, step % 16, 35 + step, 100).NoteOn(step * 48 + 24, step % 16, 35 + step, 0);
    Save(corpus / "midi" / "type0.mid", midibytes::File(0, 96, {single.End(672)}));
    return 0;
}
