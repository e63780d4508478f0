#pragma once

#include "screens/CScreenSelection.h"
#include "sound/CSampleBuffer.h"

#include <functional>

// The screens' way to hear a drum or a file once, outside the song: the application supplies how
// it is played (an output of its own). The audio settings hold it and lend it to the selection,
// so that the sound browser plays files through it without knowing the audio settings.
class CTestPlayback : public CScreenSelection::IPreview
{
public:
    // Plays a sample once for testing.
    using Player = std::function<void(CSampleBuffer sample)>;
    // Silences every test sound still playing.
    using Stopper = std::function<void()>;
    // Whether a test sound is still playing.
    using Query = std::function<bool()>;

    void Set(Player player, Stopper stop, Query playing);
    // Until the application has supplied a player, nothing plays.
    bool CanPlay() const noexcept { return static_cast<bool>(m_player); }

    void PlayPreview(CSampleBuffer sample) const override;
    void StopPreview() const override;
    // Without a way to ask, a test sound counts as playing until it is stopped.
    bool IsPreviewPlaying() const override;

private:
    Player m_player;
    Stopper m_stop;
    Query m_playing;
};
