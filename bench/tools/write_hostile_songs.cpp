// Writes the hostile songs of tests/support/HostileSongs.h as song files with their audio
// embedded, for scripts/measure-hostile to open, summarise and render with the command line.
//   write_hostile_songs FOLDER

#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "sound/CSoundLibrary.h"
#include "support/HostileSongs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace hostile;

namespace
{
// A bar of `beats` beats at tempo 1: a minute of audio per beat.
void SlowBar(CSong& song, int32_t beats)
{
    LongestBar(song, 1000, 0);
    // The beat count is held by both the tempo change and the pattern, so both take the same
    // number; setting one alone would leave them disagreeing.
    song.GetTempoChange(0)->SetBeatsPerBar(beats);
    song.GetPattern(0)->SetBeatsPerBar(beats);
    song.GetTrack(0)->SetPattern(0, song.GetPattern(0));
}

// Builds one song, serialises it in memory and then writes the bytes in a single call. An existing
// file of that name is overwritten.
void Write(const std::filesystem::path& file, const std::function<void(CSong&)>& build)
{
    CSoundLibrary library(nullptr, std::filesystem::temp_directory_path() / "brix-no-library");
    CSong song;
    // Declared after the song, so it is released before the song is destroyed; it covers both the
    // building and the serialising.
    CSynchLock lock(song.GetLock());
    build(song);
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library, true);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.GetData().data()),
              static_cast<std::streamsize>(archive.GetData().size()));
    // A file that could not be opened leaves the stream failed and the write does nothing, so this
    // one check covers that case too. Nothing in main catches the exception, so the run ends here
    // and later songs are not written.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: write_hostile_songs FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Creates missing parent folders as well, and accepts a folder that already exists.
    std::filesystem::create_directories(folder);
    // Each name becomes a file name, so it must be unique or a later song replaces an earlier one.
    // Builders that need a size are wrapped in a lambda; those taking only the song go in
    // directly.
    const std::vector<std::pair<const char*, std::function<void(CSong&)>>> songs = {
        {"plain-4-bars", [](CSong& s) { PlainSong(s, 4); }},
        {"plain-2000-bars", [](CSong& s) { PlainSong(s, 2000); }},
        {"nested-1-bar", [](CSong& s) { NestedRepeats(s, 1); }},
        {"nested-10-bars", [](CSong& s) { NestedRepeats(s, 10); }},
        {"nested-100-bars", [](CSong& s) { NestedRepeats(s, 100); }},
        {"counts-without-starts", CountsWithoutStarts},
        {"tempo-1-811-beats", [](CSong& s) { LongestBar(s, 1000, 0); }},
        {"tempo-1-10-beats", [](CSong& s) { SlowBar(s, 10); }},
        {"tempo-1-91-beats", [](CSong& s) { SlowBar(s, 91); }},
        {"line-past-2-to-31", [](CSong& s) { LongestBar(s, 2'000'000, 811 * 16 - 1); }},
        {"2000-tempos-4-stretch-drums", TempoPerBarWithStretchDrums},
        {"tempo-1-to-2000-4-long-stretch-drums", SlowTemposWithLongStretchDrums},
    };
    for (const auto& [name, build] : songs)
        Write(folder / (std::string(name) + ".brixPulse2"), build);
    return 0;
}
