#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Which drums and tracks sound in a render: an empty list lets every index through, otherwise
// only the listed ones sound. Playback passes the song's own lists; the audio file writer
// passes lists of its own so that it can split the song by drum or by track.
struct SoloLists
{
    std::vector<int32_t> drums;
    std::vector<int32_t> tracks;

    bool PassesDrum(int32_t index) const noexcept { return Passes(drums, index); }
    bool PassesTrack(int32_t index) const noexcept { return Passes(tracks, index); }

private:
    static bool Passes(const std::vector<int32_t>& list, int32_t index) noexcept
    {
        return list.empty() || std::find(list.begin(), list.end(), index) != list.end();
    }
};
