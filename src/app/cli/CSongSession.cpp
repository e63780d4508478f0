#include "app/cli/CSongSession.h"

#include "app/cli/CCliError.h"
#include "app/cli/ProgramDirectory.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
std::optional<int32_t> ParseBarNumber(std::string_view text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 1)
        return std::nullopt;
    return value;
}
} // namespace

CSongSession::CSongSession(const std::vector<std::string>& libraryFolders)
{
    if (!libraryFolders.empty())
    {
        m_settings.SetInt(CSoundLibrary::kSettingsSection, CSoundLibrary::kFolderCountKey,
                          static_cast<int32_t>(libraryFolders.size()));
        for (size_t i = 0; i < libraryFolders.size(); ++i)
        {
            std::error_code error;
            std::filesystem::path folder = std::filesystem::absolute(libraryFolders[i], error);
            if (error)
                folder = libraryFolders[i];
            m_settings.SetString(CSoundLibrary::kSettingsSection, "Folder " + std::to_string(i),
                                 folder.string());
        }
    }
    m_library = std::make_unique<CSoundLibrary>(&m_settings, ProgramDirectory());
    // An empty autosave folder: a command-line run never leaves an autosave copy behind, nor
    // deletes the one a crashed window left for the user.
    m_document = std::make_unique<CBrixPulseDoc>(*m_library, std::filesystem::path());
}

CSongSession::~CSongSession() = default;

void CSongSession::Open(const std::string& path)
{
    if (const auto message = m_document->OnOpenDocument(path))
        throw CCliError(CCliError::kCannotOpen, message->title + "\n" + message->text);
    // Played or written, such a song stops at the limit; a silent cut would pass for the whole song.
    const std::string cut = GetSong().GetPlayOrderCutMessage();
    if (!cut.empty())
        std::fprintf(stderr, "brixpulse: %s: %s\n", path.c_str(), cut.c_str());
}

void CSongSession::SelectBars(const BarRange& range)
{
    CSong& song = GetSong();
    CSynchLock lock(song.GetLock());
    const int32_t length = song.GetLengthInBars();
    if (range.first > length)
        throw CCliError(CCliError::kUsage,
                        "--bars " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                            " starts past the song's last bar (" + std::to_string(length) + ")");
    // Past a cut, bars that the song has are never reached: writing them would make an empty
    // file and call it done.
    const std::vector<SongPosition> order = song.GetPlayOrder();
    const bool reached = std::any_of(order.begin(), order.end(),
                                     [&range](const SongPosition& p) { return p.bar == range.first - 1; });
    if (!reached)
    {
        int32_t lastBar = 0;
        for (const SongPosition& p : order)
            lastBar = std::max(lastBar, p.bar + 1);
        throw CCliError(CCliError::kUsage, "--bars " + std::to_string(range.first) + "-" +
                                               std::to_string(range.last) +
                                               " lies past the end of the song's play order, which is cut "
                                               "after bar " +
                                               std::to_string(lastBar) + " (24 hours or 1,000,000 bars)");
    }
    song.SetSelectionStartBar(range.first - 1);
    song.SetSelectionEndBar(range.last);
}

CSong& CSongSession::GetSong()
{
    return m_document->GetSong();
}

std::optional<CSongSession::BarRange> CSongSession::ParseBarRange(const std::string& text)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
    {
        const auto bar = ParseBarNumber(text);
        if (!bar)
            return std::nullopt;
        return BarRange{*bar, *bar};
    }
    const auto first = ParseBarNumber(std::string_view(text).substr(0, dash));
    const auto last = ParseBarNumber(std::string_view(text).substr(dash + 1));
    if (!first || !last || *last < *first)
        return std::nullopt;
    return BarRange{*first, *last};
}
