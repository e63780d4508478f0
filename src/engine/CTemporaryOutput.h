#pragma once

#include <memory>
#include <string>
#include <vector>

// One audio file on its way to disc: the frames go to a temporary file beside the target, which
// replaces the target only when it is complete. However the write ends before that (a failure,
// a cancel, an interrupt), the temporary file is removed and a file already under the target's
// name stays as it was. A kill leaves no chance to remove it; its name carries the process id, and
// the next write into the folder removes it (see TemporaryFiles).
class CTemporaryOutput
{
public:
    // Creates the temporary file in the folder of the target (after links, so that a link keeps
    // pointing at the file it named). Throws CWriteAudioError, naming the target, when the target
    // exists and is not a regular file or when no file can be created in its folder.
    explicit CTemporaryOutput(std::string target);
    ~CTemporaryOutput();
    CTemporaryOutput(const CTemporaryOutput&) = delete;
    CTemporaryOutput& operator=(const CTemporaryOutput&) = delete;

    // Where the frames are to be written.
    const std::string& GetPath() const noexcept { return m_temporary; }
    // The name the file takes on Commit, as the caller gave it.
    const std::string& GetTarget() const noexcept { return m_target; }

    // Flushes the finished file to disc, so that a power cut after the rename cannot leave an empty
    // file where a good one was. Throws CWriteAudioError.
    void Sync();
    // Makes the finished file the target (after Sync, which it calls when that has not been done).
    // Throws CWriteAudioError.
    void Commit();
    // Commits every file of a set in turn once all are complete, so that an interruption leaves
    // the old set or the new one, never a mixture (but for the moment of the renames). Each
    // target is added to `committed` as it takes its name; `current` names the one being renamed,
    // for the caller's message if a rename fails.
    static void CommitTogether(const std::vector<std::unique_ptr<CTemporaryOutput>>& outputs,
                               std::vector<std::string>& committed, std::string& current);

private:
    std::string m_target;
    std::string m_final;
    std::string m_temporary;
    bool m_synced = false;
    bool m_committed = false;
};
