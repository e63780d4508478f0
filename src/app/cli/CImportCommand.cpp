/*
 * Reads a MIDI file, imports its notes into the session's song and writes that song to the output.
 * The song is either the opened kit or the session's own with its drums removed. It is serialised
 * in memory first, then goes through a temporary output that is committed only after a complete
 * write.
 */
#include "app/cli/CImportCommand.h"

#include "app/cli/CCliError.h"
#include "engine/CMidiFileReader.h"
#include "engine/CTemporaryOutput.h"
#include "engine/CWriteAudioError.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "sound/CSoundLibrary.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

int CImportCommand::Run(Options options)
{
    std::error_code ignored;
    // symlink_status doesn't follow links, so a link whose target is gone also counts as existing.
    if (!options.force && std::filesystem::exists(std::filesystem::symlink_status(options.output, ignored)))
        throw CCliError(CCliError::kUsage,
                        "'" + options.output + "' exists; --force replaces it with the imported song");

    MidiFile file;
    try
    {
        file = CMidiFileReader::ReadFile(options.midi);
    }
    catch (const CMidiFileReader::CError& error)
    {
        throw CCliError(CCliError::kCannotOpen, error.what());
    }

    CSongSession session(options.libraryFolders, options.defaultLibrary);
    if (!options.kit.empty())
        session.Open(options.kit);
    CSong& song = session.GetSong();
    // Held through both import and writing; being declared after the session, it is released
    // before the session is destroyed.
    CSynchLock lock(song.GetLock());
    if (options.kit.empty())
    {
        // A new song's one empty drum would only stand in the way of the drums the notes bring.
        song.GetSounds().clear();
        song.SetDrumDisplayOrder({});
    }
    if (options.bars)
    {
        options.import.firstBar = options.bars->first;
        options.import.lastBar = options.bars->last;
    }
    // Replaces any name already in the import options: "in/beat.mid" gives "beat".
    options.import.name = std::filesystem::path(options.midi).stem().string();
    CMidiImporter::Summary summary;
    try
    {
        summary = CMidiImporter::Import(file, song, options.import, options.midi);
    }
    catch (const CMidiFileReader::CError& error)
    {
        throw CCliError(CCliError::kCannotOpen, error.what());
    }
    // Notices go to standard error even with quiet set, which silences only the summary.
    for (const std::string& notice : summary.notices)
        std::fprintf(stderr, "brixpulse import: %s\n", notice.c_str());

    try
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, song, session.GetLibrary());
        const std::vector<uint8_t>& bytes = archive.GetData();
        CTemporaryOutput output(options.output);
        {
            // The inner block closes the stream before Commit runs.
            std::ofstream out(output.GetPath(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            // Flushing brings a failed write of buffered bytes to light in the check below, while
            // throwing still skips Commit.
            out.flush();
            // A stream can fail without setting errno, so EIO stands in for zero.
            if (!out)
                throw CWriteAudioError::FromSystemError(options.output, errno != 0 ? errno : EIO);
        }
        output.Commit();
    }
    catch (const CWriteAudioError& error)
    {
        throw CCliError(CCliError::kCannotWrite, error.what());
    }
    if (!options.quiet)
    {
        std::printf("%s: %d bars, %d patterns, %lld notes\n", options.output.c_str(), summary.bars,
                    summary.patterns, static_cast<long long>(summary.notes));
        std::fflush(stdout);
    }
    return CCliError::kSuccess;
}
