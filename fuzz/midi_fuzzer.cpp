// MIDI files from anywhere: reading must end in a file or a message, never in a crash, a hang or a
// huge allocation, and what it gives must hold together; importing its first bars into a kit must
// end in a song or a message too.

#include "engine/CMidiFileReader.h"
#include "engine/CMidiImporter.h"
#include "song/CSong.h"
#include "sound/CSound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiFile file;
    try
    {
        file = CMidiFileReader::Read(data, size, "fuzz.mid");
    }
    catch (const CMidiFileReader::CError&)
    {
        return 0;
    }
    if (file.ticksPerQuarter <= 0 || file.tracks.empty())
        std::abort();
    for (const MidiTrack& track : file.tracks)
    {
        for (const MidiNote& note : track.notes)
        {
            if (note.velocity < 1 || note.velocity > 127 || note.note < 0 || note.note > 127 ||
                note.channel < 0 || note.channel > 15 || note.endTick < note.tick ||
                note.endTick > track.endTick || track.endTick > file.endTick)
                std::abort();
        }
    }
    for (size_t i = 0; i < file.tempos.size(); ++i)
    {
        if (file.tempos[i].microsPerQuarter < 1 || (i > 0 && file.tempos[i].tick < file.tempos[i - 1].tick))
            std::abort();
    }
    for (size_t i = 0; i < file.metres.size(); ++i)
    {
        if (file.metres[i].numerator < 1 || file.metres[i].denominator < 1 ||
            file.metres[i].denominator > 64 || (i > 0 && file.metres[i].tick < file.metres[i - 1].tick))
            std::abort();
    }

    CSong song;
    song.GetSounds().clear();
    for (const char* name : {"Kick.wav", "Snare.wav", "Closed Hat.wav"})
        song.AddSound()->SetSource(name, "");
    MidiImportOptions options;
    options.channel = MidiImportOptions::kAllChannels;
    // The first bars only, so that a file of many bars costs no more than a few.
    options.lastBar = 16;
    try
    {
        CMidiImporter::Import(file, song, options, "fuzz.mid");
    }
    catch (const CMidiFileReader::CError&)
    {
    }
    return 0;
}
