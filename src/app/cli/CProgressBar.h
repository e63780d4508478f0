#pragma once

#include <cstdint>
#include <cstdio>

// A one-line progress bar for a terminal, redrawn in place with a carriage return. It draws only
// when its stream is a terminal, so logs and pipes never fill up with redraws.
class CProgressBar
{
public:
    static constexpr int kWidth = 40;

    // Draws on the stream when enabled and the stream is a terminal.
    CProgressBar(std::FILE* stream, bool enabled);
    // Ends the line if anything was drawn.
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    void Update(int64_t done, int64_t total);
    bool IsDrawing() const { return m_drawing; }

private:
    std::FILE* m_stream;
    bool m_drawing;
    bool m_drawn = false;
    int m_lastPercent = -1;
};
