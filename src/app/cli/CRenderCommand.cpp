#include "app/cli/CRenderCommand.h"

#include "app/cli/CCliError.h"
#include "app/cli/CProgressBar.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CWriteAudioError.h"
#include "engine/WriteRequest.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int)
{
    g_interrupted.store(true);
}

// Ctrl+C stops the write between bars, so the command can tidy up instead of dying mid-file.
class CInterruptGuard
{
public:
    CInterruptGuard()
    {
        g_interrupted.store(false);
        m_previous = std::signal(SIGINT, OnInterrupt);
    }
    ~CInterruptGuard() { std::signal(SIGINT, m_previous); }
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};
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

    CInterruptGuard interruptGuard;
    CSongAudioWriter::Result result;
    {
        CProgressBar progressBar(stderr, !options.quiet);
        CSongAudioWriter::Progress progress;
        progress.cancel = &g_interrupted;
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
        // The file that was being written is cut short; leaving it would pass for a finished one.
        for (const CSongAudioWriter::OutputFile& file :
             CSongAudioWriter::PlanFiles(session.GetSong(), request))
        {
            if (std::find(result.files.begin(), result.files.end(), file.name) == result.files.end())
            {
                std::error_code error;
                std::filesystem::remove(file.name, error);
                break;
            }
        }
        throw CCliError(CCliError::kInterrupted, "interrupted; only the files listed were written whole");
    }
    return CCliError::kSuccess;
}
