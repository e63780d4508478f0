#include "app/cli/CRenderCommand.h"

#include "app/cli/CCliError.h"
#include "app/cli/CProgressBar.h"
#include "app/cli/CStopSignals.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CWriteAudioError.h"
#include "engine/WriteRequest.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
// The files this render reads: the song itself and every drum's sample found in the library. A
// render must never write over one of them.
std::vector<std::pair<std::string, std::string>> FilesRead(CSongSession& session, const std::string& songPath)
{
    std::vector<std::pair<std::string, std::string>> files{{songPath, "the song being rendered"}};
    CSong& song = session.GetSong();
    std::vector<std::pair<std::string, std::string>> samples;
    {
        CSynchLock lock(song.GetLock());
        for (int32_t i = 0; i < song.GetSoundCount(); ++i)
        {
            const CSound* sound = song.GetSound(i);
            if (!sound->GetFileName().empty())
                samples.emplace_back(sound->GetFolder(), sound->GetFileName());
        }
    }
    for (const auto& [folder, name] : samples)
    {
        const std::string path = session.GetLibrary().GetFullPath(folder, name);
        if (!path.empty())
            files.emplace_back(path, "a sample that the song plays");
    }
    return files;
}

// Refuses, before anything is written, an output that is one of the files read (compared as
// files on disc, so links and other spellings of a name are seen through) or that exists and is
// not a regular file, such as a folder, a device or a FIFO.
void CheckOutput(const std::string& output, const std::vector<std::pair<std::string, std::string>>& filesRead)
{
    struct stat target
    {
    };
    if (::stat(output.c_str(), &target) != 0)
        return;
    if (!S_ISREG(target.st_mode))
        throw CCliError(CCliError::kUsage,
                        "will not write to '" + output + "': it " +
                            (S_ISDIR(target.st_mode) ? "is a folder" : "is not a regular file") +
                            "; name a file to write");
    for (const auto& [path, what] : filesRead)
    {
        struct stat read
        {
        };
        if (::stat(path.c_str(), &read) == 0 && read.st_dev == target.st_dev && read.st_ino == target.st_ino)
            throw CCliError(CCliError::kUsage, "will not write to '" + output + "': it is " + what + " (" +
                                                   path + "); name another output file");
    }
}
} // namespace

int32_t CRenderCommand::FormatForName(const std::string& fileName)
{
    if (fileName.size() >= 4)
    {
        std::string ending = fileName.substr(fileName.size() - 4);
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ending == ".ogg")
            return WriteRequest::kOggHigh;
    }
    return WriteRequest::kWav;
}

int CRenderCommand::Run(const Options& options)
{
    CSongSession session(options.libraryFolders);
    session.Open(options.song);
    if (options.bars)
        session.SelectBars(*options.bars);

    WriteRequest request;
    request.fileName = options.output;
    request.copies = options.copies;
    request.mode = options.mode;
    request.format = options.format.value_or(FormatForName(options.output));

    const auto filesRead = FilesRead(session, options.song);
    for (const CSongAudioWriter::OutputFile& file : CSongAudioWriter::PlanFiles(session.GetSong(), request))
        CheckOutput(file.name, filesRead);

    CStopSignals stopSignals;
    CSongAudioWriter::Result result;
    {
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
