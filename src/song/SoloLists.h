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

    // The list with the index taken out when it was in it, else with the index added: what a
    // solo switch does to it.
    static std::vector<int32_t> Toggled(std::vector<int32_t> list, int32_t index)
    {
        const auto found = std::find(list.begin(), list.end(), index);
        if (found != list.end())
            list.erase(found);
        else
            list.push_back(index);
        return list;
    }
    // The list without the indices at or past count, which name nothing in the song.
    static std::vector<int32_t> Within(std::vector<int32_t> list, int32_t count)
    {
        std::erase_if(list, [count](int32_t index) { return index < 0 || index >= count; });
        return list;
    }

private:
    static bool Passes(const std::vector<int32_t>& list, int32_t index) noexcept
    {
        return list.empty() || std::find(list.begin(), list.end(), index) != list.end();
    }
};
