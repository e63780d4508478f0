#include "song/CBrixPulseDoc.h"

#include "platform/CArchiveException.h"
#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CAutosaveStore.h"
#include "song/CSong.h"
#include "song/CSongExtension.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "sound/CEmbeddedAudioStore.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace
{
bool HasEnding(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

CBrixPulseDoc::CBrixPulseDoc(CSoundLibrary& library, std::filesystem::path autosaveFolder)
    : m_library(library), m_song(std::make_unique<CSong>()),
      m_autosave(std::make_unique<CAutosaveStore>(std::move(autosaveFolder)))
{
    m_song->SetLibrary(&m_library);
    m_song->SetChanceSeed(CSong::MakeRandomSeed());
    m_history.Reset(*m_song);
}

CBrixPulseDoc::CBrixPulseDoc(CSoundLibrary& library) : CBrixPulseDoc(library, CAutosaveStore::DefaultFolder())
{
}

CBrixPulseDoc::~CBrixPulseDoc()
{
    m_song.reset();
    DeleteAutosave();
}

std::filesystem::path CBrixPulseDoc::GetAutosavePath() const
{
    return m_autosave->GetCopyPath();
}

std::string CBrixPulseDoc::RepairPath(std::string path)
{
    if (HasEnding(path, ".bri"))
        path += "xPulse2";
    return path;
}

bool CBrixPulseDoc::IsSongPath(const std::string& path)
{
    const std::string extension = ".brixpulse2";
    if (path.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
    {
        if (Lower(path[path.size() - extension.size() + i]) != extension[i])
            return false;
    }
    return true;
}

void CBrixPulseDoc::SetPathName(std::string path)
{
    m_pathName = RepairPath(std::move(path));
}

void CBrixPulseDoc::ReplaceWithNewSong()
{
    // The old song goes first, so that its drums never share the library's store with the new.
    m_song.reset();
    auto song = std::make_unique<CSong>();
    song->SetLibrary(&m_library);
    // Each new song varies its chance hits its own way.
    song->SetChanceSeed(CSong::MakeRandomSeed());
    TakeSong(std::move(song));
    m_pathName.clear();
    m_modified = false;
}

void CBrixPulseDoc::TakeSong(std::unique_ptr<CSong> song)
{
    m_song = std::move(song);
    m_history.Reset(*m_song);
    m_replacement.reset();
    // The work that the copy held was saved or given up at the save prompt before it was replaced.
    DeleteAutosave();
    m_recovered = false;
}

std::unique_ptr<CSong> CBrixPulseDoc::ReadSong(const std::filesystem::path& path)
{
    CArchiveReader archive(path);
    auto song = std::make_unique<CSong>();
    song->SetLibrary(&m_library);
    // The reader refills the library's embedded audio; the song on screen still needs what it had.
    CEmbeddedAudioStore previous = std::move(m_library.GetEmbeddedStore());
    try
    {
        CSongReader::Read(archive, *song, m_library);
    }
    catch (...)
    {
        song.reset();
        m_library.GetEmbeddedStore() = std::move(previous);
        throw;
    }
    return song;
}

void CBrixPulseDoc::OnNewDocument()
{
    if (!m_firstNewDocument)
    {
        ReplaceWithNewSong();
        return;
    }
    m_firstNewDocument = false;
    m_orphans = m_autosave->ClaimOrphans();
}

std::filesystem::path CBrixPulseDoc::GetOfferedCopy() const
{
    return m_orphans.empty() ? std::filesystem::path() : m_orphans.front();
}

std::string CBrixPulseDoc::MakeRecoveryText(const std::string& songPath, const std::tm& copyTime)
{
    std::string work;
    if (songPath.empty())
    {
        work = "a song that had not been saved yet (" + std::string(kUntitled) + ")";
    }
    else
    {
        const std::filesystem::path path(songPath);
        work = path.filename().string() + " (in " + path.parent_path().string() + ")";
    }
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d at %H:%M", &copyTime);
    return "Last time you ran brixPulse it failed to exit correctly, and there were unsaved changes in " +
           work + ".\n\nThe autosaved copy of that work was made on " + when +
           ".\n\nWould you like to open it? (If you choose No, the autosaved data will be deleted.)";
}

std::string CBrixPulseDoc::GetRecoveryText() const
{
    const std::filesystem::path copy = GetOfferedCopy();
    if (copy.empty())
        return {};
    struct stat info
    {
    };
    const std::time_t written = ::stat(copy.c_str(), &info) == 0 ? info.st_mtime : std::time(nullptr);
    std::tm local{};
    ::localtime_r(&written, &local);
    return MakeRecoveryText(RecordedSongPath(copy), local);
}

std::string CBrixPulseDoc::RecordedSongPath(const std::filesystem::path& copy)
{
    // Only a song file may become the name that Save writes to.
    std::string path = CAutosaveStore::ReadSongPath(copy);
    return IsSongPath(path) ? path : std::string();
}

std::optional<CBrixPulseDoc::Message> CBrixPulseDoc::AnswerRecovery(bool openCopy)
{
    if (m_orphans.empty())
        return std::nullopt;
    const std::filesystem::path copy = m_orphans.front();
    m_orphans.erase(m_orphans.begin());
    if (!openCopy)
    {
        m_autosave->Discard(copy);
        return std::nullopt;
    }
    std::string reason;
    try
    {
        std::unique_ptr<CSong> song = ReadSong(copy);
        TakeSong(std::move(song));
    }
    catch (const CArchiveException&)
    {
        reason = CArchiveException::UserMessage;
    }
    catch (const std::runtime_error& error)
    {
        reason = error.what();
    }
    if (!reason.empty())
    {
        // The work may come back once its samples do; nothing that cannot be read is deleted.
        const std::filesystem::path kept = m_autosave->SetAside(copy);
        return Message{kOpenErrorTitle,
                       std::string(kOpenErrorPrefix) + reason + kKeptCopyBefore + kept.string() +
                           kKeptCopyAfter,
                       Message::Icon::Warning};
    }
    const std::string songPath = RecordedSongPath(copy);
    m_autosave->Adopt(copy);
    // Other copies wait for the next start; only one piece of work can be on screen.
    m_orphans.clear();
    m_autosave->ReleaseClaims();
    m_recovered = true;
    // The work keeps the name of its song file, so that Save writes it back there; work that never
    // had a file stays untitled. Either way the file does not hold it yet: undoing back to where it
    // came back must still leave it to be saved.
    m_pathName = songPath;
    m_history.Reset(*m_song, false);
    m_modified = true;
    return std::nullopt;
}

std::optional<CBrixPulseDoc::Message> CBrixPulseDoc::OnOpenDocument(const std::string& path)
{
    if (!IsSongPath(path))
        return Message{kNotSongTitle, kNotSongText, Message::Icon::Information};

    std::unique_ptr<CSong> song;
    try
    {
        song = ReadSong(path);
    }
    catch (const CArchiveFileException& error)
    {
        return Message{kOpenErrorTitle, error.what(), Message::Icon::Warning};
    }
    catch (const CArchiveException&)
    {
        return Message{kOpenErrorTitle, CArchiveException::UserMessage, Message::Icon::Warning};
    }
    catch (const std::runtime_error& error)
    {
        return MakeErrorMessage(error);
    }
    TakeSong(std::move(song));
    m_pathName = path;
    m_modified = false;
    return std::nullopt;
}

const std::vector<std::string>& CBrixPulseDoc::GetOpenNotices() const
{
    return m_song->GetReadNotices();
}

bool CBrixPulseDoc::HoldsNewerData() const
{
    return m_song->HoldsNewerData();
}

bool CBrixPulseDoc::ConfirmDropNewerData()
{
    if (!m_song->HoldsNewerData())
        return true;
    if (!m_dropQuestion || !m_dropQuestion(CSongExtension::kDropQuestion))
        return false;
    m_song->SetHoldsNewerData(false);
    return true;
}

bool CBrixPulseDoc::OnSaveDocument(const std::string& path)
{
    if (!ConfirmDropNewerData())
        return false;
    const std::string repaired = RepairPath(path);
    // An edit that no screen has committed yet is part of what gets saved, so it is a step of its
    // own before the saved state is marked.
    m_history.Commit(*m_song);
    CArchiveWriter archive{std::filesystem::path(repaired)};
    CSongWriter::Write(archive, *m_song, m_library);
    archive.Commit();
    m_history.MarkSaved();
    m_modified = false;
    return true;
}

bool CBrixPulseDoc::CommitStep(std::string description)
{
    const bool made = m_history.Commit(*m_song, std::move(description));
    m_modified = !m_history.IsAtSaved();
    return made;
}

CSongHistory::Change CBrixPulseDoc::Undo()
{
    // An edit not yet committed is the step undone, so the move starts from it.
    m_history.Commit(*m_song);
    const std::uint64_t from = m_history.GetStepSerial();
    const CSongHistory::Change change = m_history.Undo(*m_song);
    SwapNameAcrossReplacement(from);
    m_modified = !m_history.IsAtSaved();
    return change;
}

CSongHistory::Change CBrixPulseDoc::Redo()
{
    m_history.Commit(*m_song);
    const std::uint64_t from = m_history.GetStepSerial();
    const CSongHistory::Change change = m_history.Redo(*m_song);
    SwapNameAcrossReplacement(from);
    m_modified = !m_history.IsAtSaved();
    return change;
}

void CBrixPulseDoc::ReplaceAsUntitled(const std::function<void(CSong&)>& make, std::string description)
{
    // What was edited before is a step of its own, for the replacement to be undone alone.
    m_history.Commit(*m_song);
    const std::uint64_t before = m_history.GetStepSerial();
    make(*m_song);
    if (!m_history.Commit(*m_song, std::move(description)))
        return;
    m_replacement = Replacement{before, m_history.GetStepSerial(), m_pathName};
    m_pathName.clear();
    // A song that never had a file has unsaved work even where it equals a saved step.
    m_modified = true;
}

void CBrixPulseDoc::SwapNameAcrossReplacement(std::uint64_t from)
{
    if (!m_replacement)
        return;
    const std::uint64_t to = m_history.GetStepSerial();
    if ((from == m_replacement->after && to == m_replacement->before) ||
        (from == m_replacement->before && to == m_replacement->after))
        std::swap(m_pathName, m_replacement->otherPath);
}

bool CBrixPulseDoc::Save()
{
    if (m_pathName.empty())
        return false;
    if (OnSaveDocument(m_pathName))
        DeleteAutosave();
    return true;
}

bool CBrixPulseDoc::SaveAs(const std::string& path, bool embedAllAudio)
{
    if (!ConfirmDropNewerData())
        return false;
    m_song->SetEmbedAllAudio(embedAllAudio ? 1 : 0);
    SetPathName(path);
    OnSaveDocument(path);
    DeleteAutosave();
    return true;
}

void CBrixPulseDoc::Autosave()
{
    if (!m_modified || m_writeInProgress)
        return;
    if (!m_autosave->IsEnabled())
        throw std::runtime_error(m_autosave->GetProblem());
    // The copy's name is the program's own: whatever was put under it, a link included, is replaced.
    CArchiveWriter archive(m_autosave->GetCopyPath(), CArchiveWriter::DefaultBufferSize,
                           CArchiveWriter::Links::ReplaceName);
    CSongWriter::Write(archive, *m_song, m_library, false);
    archive.Commit();
    m_autosave->WriteSongPath(m_pathName);
}

void CBrixPulseDoc::DeleteAutosave() const noexcept
{
    const std::filesystem::path copy = m_autosave->GetCopyPath();
    if (copy.empty())
        return;
    std::error_code error;
    // The record goes first: a copy left without it comes back untitled, which loses nothing.
    std::filesystem::remove(CAutosaveStore::SongPathOf(copy), error);
    std::filesystem::remove(copy, error);
}

CBrixPulseDoc::Message CBrixPulseDoc::MakeErrorMessage(const std::exception& error)
{
    return Message{kOpenErrorTitle, std::string(kOpenErrorPrefix) + error.what(), Message::Icon::Warning};
}

CBrixPulseDoc::Message CBrixPulseDoc::MakeSaveErrorMessage(const std::exception& error)
{
    return Message{kSaveErrorTitle, std::string(kSaveErrorPrefix) + error.what(), Message::Icon::Warning};
}
