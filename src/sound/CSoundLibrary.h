#pragma once

#include "sound/CEmbeddedAudioStore.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CSettingsStore;

// Where drums find their samples: an ordered list of root folders, each searched with all its
// subfolders for sample files (".wav", ".ogg", ".flac", ".aif" and ".aiff"). A drum remembers its
// sample as a folder relative to a root plus a file name, so a song still finds its samples after the library
// moves, as long as one root holds the same relative path. The library also lists what is available as a
// folder tree for the sounds screen, and holds the audio embedded in the open song.
//
// Everything here runs on the user-interface thread (browsing, loading songs and samples),
// so the library has no lock of its own. All texts are UTF-8.
class CSoundLibrary
{
public:
    static constexpr const char* kSettingsSection = "Root folders";
    static constexpr const char* kFolderCountKey = "Folder count";
    static constexpr const char* kDefaultRoot = "Sounds/";
    static constexpr const char* kNoSoundRow = "(No sound)";
    // What a click on a folder row reports in place of a file name.
    static constexpr const char* kFolderMarker = "!FOLDER";

    // One sample that can be chosen; the folder is in the drum's normal form.
    struct SoundEntry
    {
        std::string folder;
        std::string fileName;
        bool embedded = false;
    };

    // One line of the folder tree as the sounds screen draws it.
    struct Row
    {
        enum class Kind
        {
            NoSound,
            File,
            Folder
        };
        Kind kind = Kind::NoSound;
        // The file name, the folder's own name, or "(No sound)".
        std::string name;
        // A file's folder as a drum would store it; for a folder row, its path from the top
        // ("Kits/Rock/"); empty for "(No sound)".
        std::string folder;
        // Nesting: the top folder's files and subfolders are at 0, their contents at 1, ...
        int32_t depth = 0;
        bool expanded = false; // folder rows
        bool embedded = false; // file rows from the song's embedded audio
    };

    // What a click on a row asks for: a sample to load (both empty for "(No sound)"), or the
    // folder marker after a folder row was toggled.
    struct Choice
    {
        std::string folder;
        std::string fileName;

        bool IsFolder() const { return fileName == kFolderMarker; }
    };

    // Reads the roots from the settings; without a store, or with none stored, the library
    // has the single root "Sounds/" beside the program. The store, when given, must outlive
    // the library, which writes the roots back when it is destroyed.
    CSoundLibrary(CSettingsStore* settings, const std::filesystem::path& programDirectory);
    ~CSoundLibrary();
    CSoundLibrary(const CSoundLibrary&) = delete;
    CSoundLibrary& operator=(const CSoundLibrary&) = delete;

    // The folder that holds the program and its data files; relative roots hang off it.
    void SetProgramDirectory(const std::filesystem::path& programDirectory);
    // Without a trailing separator.
    const std::string& GetProgramDirectory() const { return m_programDirectory; }

    void LoadRoots();
    void SaveRoots() const;

    // Roots, in search order; the first is the default folder.
    int32_t GetRootCount() const { return static_cast<int32_t>(m_roots.size()); }
    const std::string& GetRoot(int32_t index) const;
    const std::vector<std::string>& GetRoots() const { return m_roots; }
    // Appends the root as typed; a blank text is refused (it would name the disc's top).
    bool AddRoot(std::string root);
    // Refused when it would leave the library without a root.
    bool DeleteRoot(int32_t index);
    // Moves the root to the front; the others keep their order.
    void SetDefaultRoot(int32_t index);
    // A root as it is searched: one trailing separator and, when it names neither a drive nor
    // an absolute path, placed under the program's directory.
    std::string ResolveRoot(const std::string& root) const;
    // The first root, resolved: the folder that the Open button shows.
    std::string GetDefaultFolder() const;

    // Whether some root holds folder + file name. A folder or name that would climb out of
    // the root (a ".." piece, a drive letter, a file name starting with a separator) is never
    // found; names that differ from the disc only in letter case are.
    bool FindFile(const std::string& folder, const std::string& fileName) const;
    // The sample's path under the first root that holds it, or empty when none does.
    std::string GetFullPath(const std::string& folder, const std::string& fileName) const;

    // The embedded audio first, in store order, then every sample of every root in turn;
    // a file present under two roots appears twice.
    std::vector<SoundEntry> ListAllSounds() const;

    // The folder tree is built the first time rows are asked for and again after
    // MarkForRescan, so a new root list or new files show at the next paint.
    void MarkForRescan();
    bool IsScanned() const { return m_scanned; }
    const std::vector<Row>& GetRows();
    int32_t GetRowCount() { return static_cast<int32_t>(GetRows().size()); }
    // A folder row toggles open or shut; any other row names the sample to load.
    Choice ClickRow(int32_t index);
    // Opens every folder on the way to this one so that its files are visible; false when
    // the tree has no such folder (what was found on the way stays open).
    bool ExpandTo(const std::string& folder);
    // The row of a sample (0, the "(No sound)" row, for an empty name), or -1 when it is not
    // visible.
    int32_t FindFileRow(const std::string& folder, const std::string& fileName);

    // The audio carried by the open song; a drum asks here before it asks the disc.
    CEmbeddedAudioStore& GetEmbeddedStore() { return m_embedded; }
    const CEmbeddedAudioStore& GetEmbeddedStore() const { return m_embedded; }

private:
    struct FileItem
    {
        std::string name;
        std::string folder;
        bool embedded = false;
    };

    struct FolderNode
    {
        std::string name;
        std::string path;
        std::vector<FileItem> files;
        std::vector<FolderNode> subfolders;
        bool expanded = false;
    };

    // The filesystem location of a resolved root; empty when it cannot be searched here.
    std::filesystem::path RootLocation(const std::string& root) const;
    void ScanRoot(const std::filesystem::path& rootLocation, std::vector<SoundEntry>& entries) const;
    void BuildTree();
    void EnsureTree();
    void AppendRows(FolderNode& node, int32_t depth);

    void OnRootsChanged();

    CSettingsStore* m_settings = nullptr;
    std::string m_programDirectory;
    std::vector<std::string> m_roots;

    FolderNode m_top;
    bool m_scanned = false;
    bool m_rowsValid = false;
    std::vector<Row> m_rows;
    // The node behind each row; null for file rows and "(No sound)".
    std::vector<FolderNode*> m_rowNodes;

    CEmbeddedAudioStore m_embedded;
};
