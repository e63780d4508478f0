#pragma once

#include "engine/ISoundOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CJackClient;
class CSoundRing;

// One playback run through a JACK client: the blocks go into the client's rings and the server
// plays them out. With drum outputs asked for, the drums' own mixes go to ports of their own
// beside the main outputs. Losing the server raises CSoundOutputError (kServerLost and the
// server's reason) from the next call that waits or queues, and the queue then counts as heard,
// so that playback never waits on a server that is gone. The client must outlive the output.
class CJackOutput final : public ISoundOutput
{
public:
    // How long the server may take no audio at all, while it should be playing, before the
    // output reports it as failed.
    static constexpr uint32_t StallMs = 2000;

    CJackOutput(CJackClient& client, bool drumOutputs);
    ~CJackOutput() override;
    CJackOutput(const CJackOutput&) = delete;
    CJackOutput& operator=(const CJackOutput&) = delete;

    void Open() override;
    void Queue(std::unique_ptr<CAudioBlock> block) override;
    uint32_t GetEndTime() const noexcept override { return m_endTime; }
    void StopOutput() noexcept override;
    void Drain() override;
    void Close() noexcept override;
    int64_t GetUnheardFrames() const noexcept override;
    int32_t GetDeviceBufferFrames() const noexcept override;
    uint32_t GetUnderrunCount() const noexcept override;

    bool OffersDrumOutputs() const noexcept override { return m_drumOutputs; }
    void SetDrumOutputs(const std::vector<std::string>& names) override;
    void QueueWithDrums(std::unique_ptr<CAudioBlock> mix,
                        std::vector<std::unique_ptr<CAudioBlock>> drums) override;

private:
    void CheckServer() const;
    // Writes the whole block into the ring, waiting for the server to make room.
    void WriteAll(CSoundRing& ring, const CAudioBlock& block);

    CJackClient& m_client;
    bool m_drumOutputs;
    bool m_open = false;
    uint32_t m_endTime = 0;
    uint32_t m_closedUnderruns = 0;
};
