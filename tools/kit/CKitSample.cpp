#include "CKitSample.h"

#include "KitConstants.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace
{
// -1 dBFS leaves room for the small overshoot of a resampler when the drum is tuned.
constexpr double PeakLevel = 0.8912509381337456 * 32767.0;
// Below the lowest kick fundamental, so the blocker takes out only the offset.
constexpr double DcCutoff = 8.0;
// Short enough to keep the attack sharp, long enough that the first frame is silent.
constexpr double FadeInSeconds = 0.0005;
// The tail is faded over the last part of the sample, where every drum is already quiet, so
// the end is a natural decay rather than a cut.
constexpr double FadeOutShare = 0.15;

void RemoveDc(std::vector<double>& channel)
{
    const double pole = std::exp(-2.0 * std::numbers::pi * DcCutoff / SampleRate);
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (double& x : channel)
    {
        const double y = x - previousIn + pole * previousOut;
        previousIn = x;
        previousOut = y;
        x = y;
    }
}

// A raised-cosine gain from 0 at `position` 0 to 1 at `position` 1.
double FadeGain(double position)
{
    return 0.5 - 0.5 * std::cos(std::numbers::pi * position);
}

void Fade(std::vector<double>& channel)
{
    const auto count = static_cast<int32_t>(channel.size());
    const int32_t fadeIn = std::max(2, static_cast<int32_t>(FadeInSeconds * SampleRate));
    const int32_t fadeOut = std::max(2, static_cast<int32_t>(FadeOutShare * count));
    for (int32_t i = 0; i < std::min(fadeIn, count); ++i)
        channel[i] *= FadeGain(static_cast<double>(i) / fadeIn);
    for (int32_t i = 0; i < std::min(fadeOut, count); ++i)
        channel[count - 1 - i] *= FadeGain(static_cast<double>(i) / fadeOut);
}
} // namespace

CKitSample::CKitSample(double seconds)
    : m_left(static_cast<size_t>(std::lround(seconds * SampleRate)), 0.0), m_right(m_left.size(), 0.0)
{
    assert(!m_left.empty());
}

double CKitSample::TimeOf(int32_t frame) const noexcept
{
    return static_cast<double>(frame) / SampleRate;
}

void CKitSample::Set(int32_t frame, double left, double right) noexcept
{
    assert(frame >= 0 && frame < GetFrameCount());
    m_left[static_cast<size_t>(frame)] = left;
    m_right[static_cast<size_t>(frame)] = right;
}

CSampleBuffer CKitSample::Finish() const
{
    std::vector<double> left = m_left;
    std::vector<double> right = m_right;
    for (std::vector<double>* channel : {&left, &right})
    {
        RemoveDc(*channel);
        Fade(*channel);
    }

    double peak = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    assert(peak > 0.0 && "a drum must make a sound");
    const double gain = PeakLevel / peak;

    CSampleBuffer frames;
    frames.Allocate(GetFrameCount());
    auto toSample = [gain](double x)
    { return static_cast<int16_t>(std::clamp(std::lround(x * gain), -32767L, 32767L)); };
    for (int32_t i = 0; i < GetFrameCount(); ++i)
        frames[i] =
            StereoFrame{toSample(left[static_cast<size_t>(i)]), toSample(right[static_cast<size_t>(i)])};
    return frames;
}
