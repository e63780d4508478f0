/*
 * Turns the command's options into a WriteRequest and hands it to CSongAudioWriter. The session
 * opens the song first, then bars, seed and swing are applied to it in memory, since the writer
 * takes them from the song and not from the request. The planned output names are checked against
 * the files the song reads before writing starts. Progress goes to stderr and the finished file
 * names to stdout, so a script can read the names alone.
 */
#include "app/cli/CRenderCommand.h"

#include "app/cli/CCliError.h"
#include "app/cli/CProgressBar.h"
#include "app/cli/CStopSignals.h"
#include "engine/COutputCheck.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CWriteAudioError.h"
#include "engine/WriteRequest.h"
#include "platform/CSynchLock.h"
#include "platform/TextCase.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

int32_t CRenderCommand::FormatForName(const std::string& fileName)
{
    if (EndsWithIgnoringCase(fileName, ".ogg"))
        return WriteRequest::kOggHigh;
    if (EndsWithIgnoringCase(fileName, ".flac"))
        return WriteRequest::kFlac;
    if (EndsWithIgnoringCase(fileName, ".mid") || EndsWithIgnoringCase(fileName, ".midi"))
        return WriteRequest::kMidi;
    return WriteRequest::kWav;
}

int CRenderCommand::Run(const Options& options)
{
    CSongSession session(options.libraryFolders, options.defaultLibrary);
    session.Open(options.song);
    session.WarnOfUnmatchedNotes(options.midiNotes);
    if (options.bars)
        session.SelectBars(*options.bars);
    if (options.seed)
    {
        // Only the copy in memory changes; the render never saves the song.
        CSynchLock lock(session.GetSong().GetLock());
        session.GetSong().SetChanceSeed(*options.seed);
    }
    if (options.swing)
    {
        CSynchLock lock(session.GetSong().GetLock());
        GrooveSetting groove = session.GetSong().GetGroove();
        groove.swing = *options.swing;
        // Without a grid option the song's own grid stays, and only the swing amount changes.
        groove.grid = options.swingGrid.value_or(groove.grid);
        session.GetSong().SetGroove(groove);
    }

    WriteRequest request;
    request.fileName = options.output;
    request.copies = options.copies;
    request.mode = options.mode;
    // An explicit format wins over the name's ending. It is settled before the pattern check
    // below, so an output called x.mid is refused with --pattern even when no format was given.
    request.format = options.format.value_or(FormatForName(options.output));
    request.midiNotes = options.midiNotes;
    request.tail = options.tail;
    if (options.pattern)
    {
        if (request.format == WriteRequest::kMidi)
            throw CCliError(CCliError::kUsage,
                            "--pattern writes audio (wav, ogg, ogg-web or flac), not MIDI");
        // FindPattern takes the song's lock again inside this one, so the lock has to allow nested
        // entry by one thread. It throws for an unknown name, so the index is taken of a pattern
        // that was found.
        CSynchLock lock(session.GetSong().GetLock());
        request.pattern = session.GetSong().GetPatternIndex(session.FindPattern(*options.pattern));
    }

    std::vector<COutputCheck::FileRead> filesRead;
    std::vector<CSongAudioWriter::OutputFile> plan;
    {
        // One lock covers both calls, so the files read and the files planned describe the same
        // state of the song.
        CSynchLock lock(session.GetSong().GetLock());
        filesRead = COutputCheck::FilesRead(session.GetSong(), session.GetLibrary(), options.song);
        plan = CSongAudioWriter::PlanFiles(session.GetSong(), request);
    }
    // Refused before anything is written, so that no file of a split write is replaced either.
    for (const CSongAudioWriter::OutputFile& file : plan)
    {
        if (const std::string refusal = COutputCheck::Refusal(file.name, filesRead); !refusal.empty())
        {
            throw CCliError(CCliError::kUsage, "will not write to '" + file.name + "': " + refusal +
                                                   "; name another output file");
        }
    }

    // Declared outside the block below because its exit status is still needed after the write,
    // when a cancelled run is reported.
    CStopSignals stopSignals;
    CSongAudioWriter::Result result;
    {
        // The inner block ends the bar's life before the names are printed; its destructor
        // finishes the terminal line, also when the write throws.
        CProgressBar progressBar(stderr, !options.quiet);
        CSongAudioWriter::Progress progress;
        progress.cancel = &stopSignals.GetFlag();
        if (progressBar.IsDrawing())
            progress.report = [&progressBar](int64_t done, int64_t total)
            { progressBar.Update(done, total); };
        try
        {
            result = CSongAudioWriter::WriteAudioFile(session.GetSong(), request, progress);
        }
        catch (const CWriteAudioError& error)
        {
            throw CCliError(CCliError::kCannotWrite, error.what());
        }
    }

    // Comes before the cancel check, so an interrupted run still lists the files it completed.
    if (!options.quiet)
    {
        for (const std::string& file : result.files)
            std::printf("%s\n", file.c_str());
        std::fflush(stdout);
    }
    if (result.cancelled)
    {
        // The file being written when the signal came was never put under its name.
        throw CCliError(stopSignals.GetExitStatus(), "interrupted; only the files listed were written whole");
    }
    return CCliError::kSuccess;
}
