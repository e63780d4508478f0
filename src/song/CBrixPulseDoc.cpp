#include "song/CBrixPulseDoc.h"

#include "platform/CArchiveException.h"
#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace
{
// A folder that only this user can reach: created 0700 when missing; an existing one must be a
// real directory (not a link someone placed) owned by this user, and is closed to others.
bool MakePrivateFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

std::filesystem::path TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp)
        return tmp;
    return "/tmp";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

CBrixPulseDoc::CBrixPulseDoc(CSoundLibrary& library, std::filesystem::path autosaveFolder)
    : m_library(library), m_song(std::make_unique<CSong>())
{
    m_song->SetLibrary(&m_library);
    if (!autosaveFolder.empty())
        m_autosavePath = autosaveFolder / kAutosaveFileName;
}

CBrixPulseDoc::CBrixPulseDoc(CSoundLibrary& library) : CBrixPulseDoc(library, DefaultAutosaveFolder()) {}

CBrixPulseDoc::~CBrixPulseDoc()
{
    m_song.reset();
    DeleteAutosave();
}

std::filesystem::path CBrixPulseDoc::DefaultAutosaveFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
    {
        std::error_code error;
        if (std::filesystem::is_directory(runtime, error))
            return runtime;
    }
    const std::filesystem::path folder = TemporaryFolder() / ("brixPulse-" + std::to_string(::geteuid()));
    if (MakePrivateFolder(folder))
        return folder;
    return {};
}

std::string CBrixPulseDoc::RepairPath(std::string path)
{
    if (EndsWith(path, ".bri"))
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
    m_song = std::make_unique<CSong>();
    m_song->SetLibrary(&m_library);
    m_pathName.clear();
    m_modified = false;
}

void CBrixPulseDoc::OnNewDocument()
{
    if (!m_firstNewDocument)
    {
        ReplaceWithNewSong();
        return;
    }
    m_firstNewDocument = false;
    std::error_code error;
    m_recoveryOffered = !m_autosavePath.empty() && std::filesystem::is_regular_file(m_autosavePath, error);
}

std::optional<CBrixPulseDoc::Message> CBrixPulseDoc::AnswerRecovery(bool openCopy)
{
    if (!m_recoveryOffered)
        return std::nullopt;
    m_recoveryOffered = false;
    if (!openCopy)
    {
        DeleteAutosave();
        return std::nullopt;
    }
    try
    {
        CArchiveReader archive(m_autosavePath);
        CSongReader::Read(archive, *m_song, m_library);
    }
    catch (const CArchiveException&)
    {
        ReplaceWithNewSong();
        return Message{kOpenErrorTitle, std::string(kOpenErrorPrefix) + CArchiveException::UserMessage,
                       Message::Icon::Warning};
    }
    catch (const std::runtime_error& error)
    {
        ReplaceWithNewSong();
        return MakeErrorMessage(error);
    }
    // The work came back but has no file of its own yet.
    m_pathName.clear();
    m_modified = true;
    return std::nullopt;
}

std::optional<CBrixPulseDoc::Message> CBrixPulseDoc::OnOpenDocument(const std::string& path)
{
    if (!IsSongPath(path))
        return Message{kNotSongTitle, kNotSongText, Message::Icon::Information};

    std::unique_ptr<CArchiveReader> archive;
    try
    {
        archive = std::make_unique<CArchiveReader>(path);
    }
    catch (const CArchiveFileException& error)
    {
        // Nothing was read, so the song on screen is still the user's.
        return Message{kOpenErrorTitle, error.what(), Message::Icon::Warning};
    }

    try
    {
        CSongReader::Read(*archive, *m_song, m_library);
    }
    catch (const CArchiveException&)
    {
        // A half-read song must not stay under the old name, where a plain save would overwrite
        // the earlier file with it.
        ReplaceWithNewSong();
        return Message{kOpenErrorTitle, CArchiveException::UserMessage, Message::Icon::Warning};
    }
    catch (const std::runtime_error& error)
    {
        ReplaceWithNewSong();
        return MakeErrorMessage(error);
    }
    m_pathName = path;
    m_modified = false;
    return std::nullopt;
}

void CBrixPulseDoc::OnSaveDocument(const std::string& path)
{
    const std::string repaired = RepairPath(path);
    CArchiveWriter archive{std::filesystem::path(repaired)};
    CSongWriter::Write(archive, *m_song, m_library);
    archive.Commit();
    m_modified = false;
}

bool CBrixPulseDoc::Save()
{
    if (m_pathName.empty())
        return false;
    OnSaveDocument(m_pathName);
    DeleteAutosave();
    return true;
}

void CBrixPulseDoc::BeginSaveAs()
{
    m_song->SetEmbedAllAudio(0);
}

void CBrixPulseDoc::SaveAs(const std::string& path)
{
    SetPathName(path);
    OnSaveDocument(path);
    DeleteAutosave();
}

void CBrixPulseDoc::Autosave()
{
    if (!m_modified || m_autosavePath.empty() || m_writeInProgress)
        return;
    m_song->SetEmbedAllAudio(0);
    CArchiveWriter archive(m_autosavePath);
    CSongWriter::Write(archive, *m_song, m_library);
    archive.Commit();
}

void CBrixPulseDoc::DeleteAutosave() const noexcept
{
    if (m_autosavePath.empty())
        return;
    std::error_code error;
    std::filesystem::remove(m_autosavePath, error);
}

CBrixPulseDoc::Message CBrixPulseDoc::MakeErrorMessage(const std::exception& error)
{
    return Message{kOpenErrorTitle, std::string(kOpenErrorPrefix) + error.what(), Message::Icon::Warning};
}
