#include "sound/CResampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
int16_t Interpolate(int16_t a, int16_t b, long double fraction) noexcept
{
    const long double value = (1.0L - fraction) * a + fraction * b;
    // Truncation toward zero; the clamp only matters for positions before the source, where
    // the fraction leaves 0..1.
    const long double clamped = std::clamp(value, -32768.0L, 32767.0L);
    return static_cast<int16_t>(static_cast<int32_t>(clamped));
}

// Wraps an index into 0..n-1. For positions below twice the source length this is the single
// subtraction of a loop; farther positions (from settings no screen would offer) wrap again
// instead of reading outside the sample.
int64_t Wrap(int64_t index, int64_t n) noexcept
{
    const int64_t r = index % n;
    return r < 0 ? r + n : r;
}
} // namespace

long double CResampler::Resample(const CSampleBuffer& source, StereoFrame* destination, int32_t outFrames,
                                 long double start, long double advance, bool looping) noexcept
{
    const int64_t n = source.GetFrameCount();
    assert(n > 0);
    const StereoFrame* frames = source.Data();
    long double position = start;
    for (int32_t k = 0; k < outFrames; ++k)
    {
        int64_t i = static_cast<int64_t>(position);
        int64_t j = i + 1;
        const long double fraction = position - static_cast<long double>(i);
        if (looping)
        {
            if (j >= n || j < 0)
                j = Wrap(j, n);
            if (i >= n || i < 0)
                i = Wrap(i, n);
        }
        else if (j >= n)
        {
            j = n - 1;
            if (i >= n)
                i = n - 1;
        }
        const StereoFrame& a = frames[i];
        const StereoFrame& b = frames[j];
        destination[k].left = Interpolate(a.left, b.left, fraction);
        destination[k].right = Interpolate(a.right, b.right, fraction);
        position += advance;
    }
    return position;
}
