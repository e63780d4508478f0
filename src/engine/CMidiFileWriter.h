#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes a Standard MIDI File of type 1 event by event, straight to disc, so that a long song
// needs no more memory than a short one. Events are given at absolute ticks, which must not go
// backwards within a track; the writer turns them into delta times. Every failure throws
// CWriteAudioError naming `displayName`, the file the user asked for.
class CMidiFileWriter
{
public:
    static constexpr int32_t kTicksPerQuarter = 960;
    // General MIDI's percussion channel, 10 as musicians count, 9 on the wire.
    static constexpr int32_t kDrumChannel = 9;

    CMidiFileWriter(const std::string& path, std::string displayName);
    ~CMidiFileWriter();
    CMidiFileWriter(const CMidiFileWriter&) = delete;
    CMidiFileWriter& operator=(const CMidiFileWriter&) = delete;

    void BeginTrack();
    void TrackName(const std::string& name);
    // Microseconds per quarter note for the tempo in quarter notes per minute; tempos below 4 are
    // held at the slowest tempo the file can state.
    void Tempo(int64_t tick, int32_t quartersPerMinute);
    void TimeSignature(int64_t tick, int32_t beats);
    void NoteOn(int64_t tick, int32_t note, int32_t velocity);
    void NoteOff(int64_t tick, int32_t note);
    // A control change on the drum channel, the value 0 to 127.
    void Controller(int64_t tick, int32_t number, int32_t value);
    // Ends the track at the tick, or at its last event when that is later.
    void EndTrack(int64_t tick);
    // Puts the number of tracks written into the header and flushes the file; throws when it
    // could not be written whole.
    void Close();

private:
    void Delta(int64_t tick);
    void Bytes(const uint8_t* data, size_t size);
    void Byte(uint8_t value) { Bytes(&value, 1); }
    void Meta(int64_t tick, uint8_t type, const uint8_t* data, size_t size);
    void Fail();

    std::FILE* m_file = nullptr;
    std::string m_displayName;
    int32_t m_tracks = 0;
    long m_lengthAt = -1;
    uint64_t m_trackBytes = 0;
    int64_t m_lastTick = 0;
};
