#include "app/cli/CProgressBar.h"

#include <string>
#include <unistd.h>

CProgressBar::CProgressBar(std::FILE* stream, bool enabled)
    : m_stream(stream), m_drawing(enabled && ::isatty(::fileno(stream)) == 1)
{
}

CProgressBar::~CProgressBar()
{
    if (m_drawn)
    {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
    }
}

void CProgressBar::Update(int64_t done, int64_t total)
{
    if (!m_drawing || total <= 0)
        return;
    const int percent = static_cast<int>(done * 100 / total);
    // A long song reports thousands of bars; redrawing only on a new percentage keeps the
    // terminal from becoming the bottleneck.
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    const int filled = static_cast<int>(done * kWidth / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    std::fprintf(m_stream, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(m_stream);
    m_drawn = true;
}
