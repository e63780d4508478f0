#include "sound/CSoundLibrary.h"

#include "platform/CSettingsStore.h"
#include "sound/CSoundPath.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

std::string FolderKey(int32_t index)
{
    return "Folder " + std::to_string(index);
}

bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool IsDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The entries of a folder whose names equal the wanted one only when case is ignored, in
// listing order so that the choice between "Kick.wav" and "KICK.wav" never depends on the
// disc. Unreadable folders simply have none.
std::vector<std::string> CaseVariants(const fs::path& folder, const std::string& wanted)
{
    std::vector<std::string> variants;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        std::string name = it->path().filename().string();
        if (name != wanted && CSoundPath::EqualsIgnoringCase(name, wanted))
            variants.push_back(std::move(name));
    }
    std::sort(variants.begin(), variants.end(),
              [](const std::string& a, const std::string& b) { return CSoundPath::LessIgnoringCase(a, b); });
    return variants;
}

// Walks the pieces below a folder, preferring the exact spelling at each level and falling
// back on spellings that differ only in case, so that a song made on a case-insensitive disc
// still finds its samples. Only names that the folder itself lists are entered, so the walk
// cannot leave it except through a link the user placed there.
std::optional<fs::path> LocateBelow(const fs::path& folder, const std::vector<std::string>& pieces,
                                    size_t index)
{
    const bool last = index + 1 == pieces.size();
    auto accept = [&](const std::string& name) -> std::optional<fs::path>
    {
        fs::path candidate = folder / name;
        if (last)
            return IsRegularFile(candidate) ? std::optional<fs::path>(candidate) : std::nullopt;
        if (!IsDirectory(candidate))
            return std::nullopt;
        return LocateBelow(candidate, pieces, index + 1);
    };

    if (auto found = accept(pieces[index]))
        return found;
    for (const std::string& variant : CaseVariants(folder, pieces[index]))
    {
        if (auto found = accept(variant))
            return found;
    }
    return std::nullopt;
}

// The pieces of folder + file name as they may be looked up under a root, or nothing when
// they could reach outside it. Song files come from anywhere, so this is the only gate.
std::optional<std::vector<std::string>> SafePieces(const std::string& folder, const std::string& fileName)
{
    if (fileName.empty() || CSoundPath::IsSeparator(fileName.front()) ||
        CSoundPath::IsSeparator(fileName.back()))
        return std::nullopt;
    std::vector<std::string> pieces = CSoundPath::SplitComponents(CSoundPath::NormaliseFolder(folder));
    for (std::string& piece : CSoundPath::SplitComponents(fileName))
        pieces.push_back(std::move(piece));
    for (const std::string& piece : pieces)
    {
        if (!CSoundPath::IsSafeComponent(piece))
            return std::nullopt;
    }
    return pieces;
}

} // namespace

CSoundLibrary::CSoundLibrary(CSettingsStore* settings, const fs::path& programDirectory)
    : m_settings(settings)
{
    SetProgramDirectory(programDirectory);
    LoadRoots();
}

CSoundLibrary::~CSoundLibrary()
{
    // A store that cannot be written must not take the program down on its way out; the
    // roots are then simply not remembered.
    try
    {
        SaveRoots();
    }
    catch (...)
    {
    }
}

void CSoundLibrary::SetProgramDirectory(const fs::path& programDirectory)
{
    std::error_code error;
    fs::path absolute = fs::absolute(programDirectory, error);
    std::string text = error ? programDirectory.string() : absolute.lexically_normal().string();
    while (!text.empty() && CSoundPath::IsSeparator(text.back()))
        text.pop_back();
    m_programDirectory = std::move(text);
}

void CSoundLibrary::LoadRoots()
{
    m_roots.clear();
    if (m_settings != nullptr)
    {
        const int32_t count = m_settings->GetInt(kSettingsSection, kFolderCountKey, 0);
        for (int32_t i = 0; i < count; ++i)
        {
            const std::string key = FolderKey(i);
            // A count larger than what was written is damage, not a reason to ask millions
            // of times.
            if (!m_settings->HasKey(kSettingsSection, key))
                break;
            std::string root = m_settings->GetString(kSettingsSection, key, "");
            // An empty root would become "/" and send every scan over the whole disc.
            if (IsBlank(root))
                continue;
            m_roots.push_back(CSoundPath::WithTrailingSeparator(std::move(root)));
        }
    }
    if (m_roots.empty())
        m_roots.emplace_back(kDefaultRoot);
    MarkForRescan();
}

void CSoundLibrary::SaveRoots() const
{
    if (m_settings == nullptr)
        return;
    const int32_t count = GetRootCount();
    m_settings->SetInt(kSettingsSection, kFolderCountKey, count);
    for (int32_t i = 0; i < count; ++i)
        m_settings->SetString(kSettingsSection, FolderKey(i), m_roots[static_cast<size_t>(i)]);
    // Roots deleted since the last save would otherwise linger past the count.
    for (int32_t i = count; m_settings->HasKey(kSettingsSection, FolderKey(i)); ++i)
        m_settings->DeleteKey(kSettingsSection, FolderKey(i));
}

void CSoundLibrary::OnRootsChanged()
{
    MarkForRescan();
    // Written at once: a song recovered after a crash finds its samples only through the roots
    // the user had added before it.
    SaveRoots();
    if (m_settings != nullptr)
        m_settings->Flush();
}

const std::string& CSoundLibrary::GetRoot(int32_t index) const
{
    assert(index >= 0 && index < GetRootCount());
    return m_roots[static_cast<size_t>(index)];
}

bool CSoundLibrary::AddRoot(std::string root)
{
    if (IsBlank(root))
        return false;
    m_roots.push_back(std::move(root));
    OnRootsChanged();
    return true;
}

bool CSoundLibrary::DeleteRoot(int32_t index)
{
    assert(index >= 0 && index < GetRootCount());
    if (GetRootCount() < 2 || index < 0 || index >= GetRootCount())
        return false;
    m_roots.erase(m_roots.begin() + index);
    OnRootsChanged();
    return true;
}

void CSoundLibrary::SetDefaultRoot(int32_t index)
{
    assert(index >= 0 && index < GetRootCount());
    if (index <= 0 || index >= GetRootCount())
        return;
    std::rotate(m_roots.begin(), m_roots.begin() + index, m_roots.begin() + index + 1);
    OnRootsChanged();
}

std::string CSoundLibrary::ResolveRoot(const std::string& root) const
{
    std::string resolved = CSoundPath::WithTrailingSeparator(root);
    if (resolved.find(':') == std::string::npos && !CSoundPath::IsSeparator(resolved.front()))
        resolved = m_programDirectory + "/" + resolved;
    return resolved;
}

std::string CSoundLibrary::GetDefaultFolder() const
{
    return ResolveRoot(m_roots.front());
}

fs::path CSoundLibrary::RootLocation(const std::string& root) const
{
    std::string text = ResolveRoot(root);
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path location(text);
    // A drive-letter root from a Windows machine is not absolute here; searching it would
    // depend on the current directory, so it contributes nothing.
    if (!location.is_absolute())
        return {};
    return location;
}

bool CSoundLibrary::FindFile(const std::string& folder, const std::string& fileName) const
{
    return !GetFullPath(folder, fileName).empty();
}

std::string CSoundLibrary::GetFullPath(const std::string& folder, const std::string& fileName) const
{
    std::optional<std::vector<std::string>> pieces = SafePieces(folder, fileName);
    if (!pieces)
        return {};
    for (const std::string& root : m_roots)
    {
        fs::path location = RootLocation(root);
        if (location.empty() || !IsDirectory(location))
            continue;
        if (std::optional<fs::path> found = LocateBelow(location, *pieces, 0))
            return found->string();
    }
    return {};
}

void CSoundLibrary::ScanRoot(const fs::path& rootLocation, std::vector<SoundEntry>& entries) const
{
    // Linked folders are followed, but a folder reached twice (a link back up the tree) is
    // scanned only once, or the scan would never end.
    std::set<fs::path> visited;
    std::function<void(const fs::path&, const std::string&)> scan =
        [&](const fs::path& location, const std::string& folder)
    {
        std::error_code error;
        fs::path canonical = fs::canonical(location, error);
        if (error || !visited.insert(canonical).second)
            return;
        fs::directory_iterator it(location, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error))
        {
            const fs::directory_entry& entry = *it;
            std::string name = entry.path().filename().string();
            std::error_code typeError;
            if (entry.is_directory(typeError))
                scan(entry.path(), folder + name + "/");
            else if (entry.is_regular_file(typeError) && CSoundPath::HasSoundExtension(name))
                entries.push_back(SoundEntry{folder, std::move(name), false});
        }
    };
    if (IsDirectory(rootLocation))
        scan(rootLocation, "");
}

std::vector<CSoundLibrary::SoundEntry> CSoundLibrary::ListAllSounds() const
{
    std::vector<SoundEntry> entries;
    for (int32_t i = 0; i < m_embedded.GetCount(); ++i)
    {
        const CEmbeddedAudioStore::Entry& stored = m_embedded.GetEntry(i);
        entries.push_back(SoundEntry{stored.folder, stored.fileName, true});
    }
    for (const std::string& root : m_roots)
    {
        fs::path location = RootLocation(root);
        if (!location.empty())
            ScanRoot(location, entries);
    }
    return entries;
}

void CSoundLibrary::MarkForRescan()
{
    m_scanned = false;
    m_rowsValid = false;
}

void CSoundLibrary::BuildTree()
{
    m_top = FolderNode{};
    for (SoundEntry& entry : ListAllSounds())
    {
        FolderNode* node = &m_top;
        for (std::string& piece : CSoundPath::SplitComponents(entry.folder))
        {
            auto sub = std::find_if(node->subfolders.begin(), node->subfolders.end(),
                                    [&](const FolderNode& candidate) { return candidate.name == piece; });
            if (sub == node->subfolders.end())
            {
                FolderNode created;
                created.path = node->path + piece + "/";
                created.name = std::move(piece);
                node->subfolders.push_back(std::move(created));
                sub = node->subfolders.end() - 1;
            }
            node = &*sub;
        }
        node->files.push_back(FileItem{std::move(entry.fileName), std::move(entry.folder), entry.embedded});
    }

    std::function<void(FolderNode&)> sortLevel = [&](FolderNode& node)
    {
        // Stable, so an embedded sound stays ahead of a disc file of the same name.
        std::stable_sort(node.files.begin(), node.files.end(),
                         [](const FileItem& a, const FileItem& b)
                         { return CSoundPath::LessIgnoringCase(a.name, b.name); });
        std::stable_sort(node.subfolders.begin(), node.subfolders.end(),
                         [](const FolderNode& a, const FolderNode& b)
                         { return CSoundPath::LessIgnoringCase(a.name, b.name); });
        for (FolderNode& sub : node.subfolders)
            sortLevel(sub);
    };
    sortLevel(m_top);
    m_scanned = true;
    m_rowsValid = false;
}

void CSoundLibrary::EnsureTree()
{
    if (!m_scanned)
        BuildTree();
}

void CSoundLibrary::AppendRows(FolderNode& node, int32_t depth)
{
    for (const FileItem& file : node.files)
    {
        m_rows.push_back(Row{Row::Kind::File, file.name, file.folder, depth, false, file.embedded});
        m_rowNodes.push_back(nullptr);
    }
    for (FolderNode& sub : node.subfolders)
    {
        m_rows.push_back(Row{Row::Kind::Folder, sub.name, sub.path, depth, sub.expanded, false});
        m_rowNodes.push_back(&sub);
        if (sub.expanded)
            AppendRows(sub, depth + 1);
    }
}

const std::vector<CSoundLibrary::Row>& CSoundLibrary::GetRows()
{
    EnsureTree();
    if (!m_rowsValid)
    {
        m_rows.clear();
        m_rowNodes.clear();
        m_rows.push_back(Row{Row::Kind::NoSound, kNoSoundRow, "", 0, false, false});
        m_rowNodes.push_back(nullptr);
        AppendRows(m_top, 0);
        m_rowsValid = true;
    }
    return m_rows;
}

CSoundLibrary::Choice CSoundLibrary::ClickRow(int32_t index)
{
    const std::vector<Row>& rows = GetRows();
    assert(index >= 0 && index < static_cast<int32_t>(rows.size()));
    // A click past the end chooses nothing; answering with the folder marker keeps a caller
    // from emptying the drum by mistake.
    if (index < 0 || index >= static_cast<int32_t>(rows.size()))
        return Choice{"", kFolderMarker};
    const Row& row = rows[static_cast<size_t>(index)];
    if (row.kind == Row::Kind::Folder)
    {
        FolderNode* node = m_rowNodes[static_cast<size_t>(index)];
        node->expanded = !node->expanded;
        m_rowsValid = false;
        return Choice{node->path, kFolderMarker};
    }
    return Choice{row.folder, row.kind == Row::Kind::File ? row.name : std::string()};
}

bool CSoundLibrary::ExpandTo(const std::string& folder)
{
    EnsureTree();
    FolderNode* node = &m_top;
    bool found = true;
    for (const std::string& piece : CSoundPath::SplitComponents(folder))
    {
        auto& subs = node->subfolders;
        auto sub =
            std::find_if(subs.begin(), subs.end(), [&](const FolderNode& n) { return n.name == piece; });
        if (sub == subs.end())
        {
            sub = std::find_if(subs.begin(), subs.end(),
                               [&](const FolderNode& n)
                               { return CSoundPath::EqualsIgnoringCase(n.name, piece); });
        }
        if (sub == subs.end())
        {
            found = false;
            break;
        }
        if (!sub->expanded)
        {
            sub->expanded = true;
            m_rowsValid = false;
        }
        node = &*sub;
    }
    return found;
}

int32_t CSoundLibrary::FindFileRow(const std::string& folder, const std::string& fileName)
{
    const std::vector<Row>& rows = GetRows();
    if (fileName.empty())
        return 0;
    // The drum may have been loaded under a spelling that differs from the disc in case;
    // its row is still the one to mark, but an exact spelling is preferred.
    for (bool exact : {true, false})
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const Row& row = rows[i];
            bool sameName = exact ? row.name == fileName : CSoundPath::EqualsIgnoringCase(row.name, fileName);
            if (row.kind == Row::Kind::File && sameName && CSoundPath::SameFolder(row.folder, folder))
                return static_cast<int32_t>(i);
        }
    }
    return -1;
}
