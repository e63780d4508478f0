#include "effects/OscillatorTables.h"

#include <cmath>
#include <mutex>

namespace
{
// Zero-initialised statics and a constexpr once-flag: nothing here runs before main.
int32_t g_sine[OscillatorTableSize];
int32_t g_triangle[OscillatorTableSize];
std::once_flag g_filled;

// The step is slightly larger than 2 pi / 65536; the songs were made with this table, so the
// decimal is kept as it stands rather than derived from pi.
constexpr double SineStep = 0.0000958737992553711;

void FillTables()
{
    for (int32_t i = 0; i < OscillatorTableSize; ++i)
    {
        g_sine[i] = static_cast<int32_t>((std::sin(i * SineStep) + 1.0) * 32767.0);
        if (i < 16384)
            g_triangle[i] = 2 * i + 32768;
        else if (i < 49152)
            g_triangle[i] = 98303 - 2 * i;
        else
            g_triangle[i] = 2 * i - 98304;
    }
}
} // namespace

const int32_t (&SineTable)[OscillatorTableSize] = g_sine;
const int32_t (&TriangleTable)[OscillatorTableSize] = g_triangle;

void InitOscillatorTables()
{
    std::call_once(g_filled, FillTables);
}
