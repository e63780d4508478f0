/*
 * Forwards preview requests to the callables stored by Set; with an empty one, playing or stopping
 * does nothing and the query answers true.
 */
#include "screens/CTestPlayback.h"

void CTestPlayback::Set(Player player, Stopper stop, Query playing)
{
    m_player = std::move(player);
    m_stop = std::move(stop);
    m_playing = std::move(playing);
}

void CTestPlayback::PlayPreview(CSampleBuffer sample) const
{
    if (m_player)
        m_player(std::move(sample));
}

void CTestPlayback::StopPreview() const
{
    if (m_stop)
        m_stop();
}

bool CTestPlayback::IsPreviewPlaying() const
{
    return m_playing ? m_playing() : true;
}
