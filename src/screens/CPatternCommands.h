#pragma once

#include <cstdint>

class CPatternHandler;

// The pattern editor's buttons that manage the song's patterns rather than edit the grid: new,
// duplicate, rename, delete, and a beat more or less in the bar. Each is one step of its own.
class CPatternCommands
{
public:
    static void NewPattern(CPatternHandler& h);
    static void DuplicatePattern(CPatternHandler& h);
    static void StartRename(CPatternHandler& h);
    // Renames the pattern the entry was started on, once; a repeated report does nothing.
    static void CommitRename(CPatternHandler& h);
    // Hides the name box and forgets its entry.
    static void CancelRename(CPatternHandler& h);
    // Enters a name still being typed, as a step of its own.
    static void FinishRename(CPatternHandler& h);
    static void DeletePattern(CPatternHandler& h);
    static void ChangeBeats(CPatternHandler& h, int32_t delta);
};
