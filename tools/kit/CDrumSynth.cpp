#include "CDrumSynth.h"

#include "CBiquad.h"
#include "CMetalOscillator.h"
#include "CNoise.h"
#include "CSquareOscillator.h"
#include "KitConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr double TwoPi = 2.0 * std::numbers::pi;

double Decay(double t, double tau)
{
    return std::exp(-t / tau);
}

// A linear rise over `seconds`; even a few samples of rise keep a noise burst from clicking.
double Attack(double t, double seconds)
{
    return std::min(1.0, t / seconds);
}

// Soft clipping that leaves small signals alone and rounds the peaks, which adds the warmth and
// apparent loudness of an analogue stage without hard edges.
double Saturate(double x, double drive)
{
    return std::tanh(drive * x) / std::tanh(drive);
}

// A sine whose frequency changes every sample, integrated so that the sweep has no jumps.
class CSweptSine
{
public:
    double Next(double frequency) noexcept
    {
        const double value = std::sin(m_phase);
        m_phase += TwoPi * frequency / SampleRate;
        if (m_phase >= TwoPi)
            m_phase -= TwoPi;
        return value;
    }

private:
    double m_phase = 0.0;
};

// Cymbals get their width from two sources detuned by a few cents and fed with different noise;
// most of the difference is folded back into the middle so that the drum stays centred and
// still sums to mono without losing its body.
template <typename RenderChannel> CKitSample StereoMetal(double seconds, double width, RenderChannel render)
{
    CKitSample sample(seconds);
    const std::vector<double> left = render(sample, 1.0, 1u);
    const std::vector<double> right = render(sample, 1.0035, 2u);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double mid = 0.5 * (left[static_cast<size_t>(i)] + right[static_cast<size_t>(i)]);
        const double side = 0.5 * (left[static_cast<size_t>(i)] - right[static_cast<size_t>(i)]);
        sample.Set(i, mid + width * side, mid - width * side);
    }
    return sample;
}

std::vector<double> HatChannel(const CKitSample& shape, double pitch, uint32_t seed, double decay,
                               double bandCentre)
{
    CMetalOscillator metal(pitch, static_cast<int>(seed));
    CNoise noise(0x51A7u * seed + 17u);
    CBiquad band(CBiquad::Type::BandPass, bandCentre, 0.9);
    CBiquad high(CBiquad::Type::HighPass, 6800.0, 0.707);
    CBiquad noiseHigh(CBiquad::Type::HighPass, 7500.0, 0.707);
    // Above this the hat only adds hiss that tires the ear without making it sound brighter.
    CBiquad air(CBiquad::Type::LowPass, 16000.0, 0.707);
    std::vector<double> out(static_cast<size_t>(shape.GetFrameCount()));
    for (int32_t i = 0; i < shape.GetFrameCount(); ++i)
    {
        const double t = shape.TimeOf(i);
        const double env = Attack(t, 0.0004) * Decay(t, decay);
        const double tone = band.Process(metal.Next());
        const double hiss = noiseHigh.Process(noise.Next());
        // The metal carries the character; the noise only fills the gaps between its partials.
        out[static_cast<size_t>(i)] = air.Process(high.Process(5.0 * tone + 0.12 * hiss)) * env;
    }
    return out;
}
} // namespace

CKitSample CDrumSynth::Kick()
{
    CKitSample sample(0.5);
    CSweptSine body;
    CNoise noise(0xB0D1u);
    CBiquad clickBand(CBiquad::Type::BandPass, 3200.0, 0.8);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        // A fast drop for the punch and a slower one that settles on the fundamental.
        const double frequency = 48.0 + 95.0 * Decay(t, 0.035) + 120.0 * Decay(t, 0.006);
        const double env = t < 0.03 ? 1.0 : Decay(t - 0.03, 0.16);
        const double click = clickBand.Process(noise.Next()) * Decay(t, 0.0015);
        const double x = body.Next(frequency) * env + 0.9 * click;
        sample.SetMono(i, Saturate(x, 1.8));
    }
    return sample;
}

CKitSample CDrumSynth::Snare()
{
    CKitSample sample(0.35);
    CSweptSine low;
    CSweptSine high;
    CNoise noise(0x5EA5u);
    CBiquad noiseHigh(CBiquad::Type::HighPass, 1400.0, 0.707);
    CBiquad noiseLow(CBiquad::Type::LowPass, 10000.0, 0.707);
    CBiquad sizzle(CBiquad::Type::BandPass, 5200.0, 0.7);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        // The shell's two lowest modes, each bent slightly sharp by the stick at the start.
        const double bend = 1.0 + 0.3 * Decay(t, 0.008);
        const double shell = 0.75 * low.Next(185.0 * bend) * Decay(t, 0.075) +
                             0.45 * high.Next(330.0 * bend) * Decay(t, 0.045);
        const double white = noise.Next();
        const double wires = noiseLow.Process(noiseHigh.Process(white)) + 0.6 * sizzle.Process(white);
        const double wireEnv = Attack(t, 0.0008) * (0.35 * Decay(t, 0.02) + 0.65 * Decay(t, 0.11));
        sample.SetMono(i, Saturate(shell + 0.85 * wires * wireEnv, 1.5));
    }
    return sample;
}

CKitSample CDrumSynth::Clap()
{
    CKitSample sample(0.6);
    CNoise noise(0xC1A9u);
    CBiquad band(CBiquad::Type::BandPass, 1150.0, 1.4);
    CBiquad upper(CBiquad::Type::BandPass, 2500.0, 1.2);
    CBiquad floor(CBiquad::Type::HighPass, 450.0, 0.707);
    // Several hands that do not quite meet: short bursts a few milliseconds apart, then the room.
    constexpr double BurstStarts[] = {0.0, 0.0105, 0.0205, 0.033};
    constexpr double TailStart = 0.033;
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        double env = 0.0;
        for (double start : BurstStarts)
            if (t >= start)
                env = std::max(env, Attack(t - start, 0.0004) * Decay(t - start, 0.0045));
        if (t >= TailStart)
            env = std::max(env, 0.7 * Attack(t - TailStart, 0.002) * Decay(t - TailStart, 0.1));
        const double white = noise.Next() * env;
        sample.SetMono(i, floor.Process(band.Process(white) + 0.55 * upper.Process(white)));
    }
    return sample;
}

CKitSample CDrumSynth::RimShot()
{
    CKitSample sample(0.14);
    CSweptSine low;
    CSweptSine high;
    CNoise noise(0x7133u);
    CBiquad clickHigh(CBiquad::Type::HighPass, 2500.0, 0.707);
    CBiquad body(CBiquad::Type::HighPass, 320.0, 0.707);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        const double ring =
            0.8 * low.Next(480.0) * Decay(t, 0.016) + 0.65 * high.Next(1680.0) * Decay(t, 0.009);
        const double click = clickHigh.Process(noise.Next()) * Decay(t, 0.0012);
        sample.SetMono(i, Saturate(body.Process(ring + 0.7 * click), 2.4));
    }
    return sample;
}

CKitSample CDrumSynth::ClosedHat()
{
    return StereoMetal(0.15, 0.3,
                       [](const CKitSample& shape, double pitch, uint32_t seed)
                       { return HatChannel(shape, pitch, seed, 0.024, 9500.0); });
}

CKitSample CDrumSynth::OpenHat()
{
    return StereoMetal(0.4, 0.3,
                       [](const CKitSample& shape, double pitch, uint32_t seed)
                       {
                           // The open hat is a touch lower and brighter in its noise than the closed.
                           return HatChannel(shape, pitch * 0.98, seed + 10u, 0.1, 8600.0);
                       });
}

CKitSample CDrumSynth::Crash()
{
    return StereoMetal(2.0, 0.4,
                       [](const CKitSample& shape, double pitch, uint32_t seed)
                       {
                           // Two metal banks a wide interval apart make the spectrum dense enough for a wash.
                           CMetalOscillator metal(pitch, static_cast<int>(seed));
                           CMetalOscillator upperMetal(pitch * 1.4427, static_cast<int>(seed) + 3);
                           CNoise noise(0xC4A5u * seed + 5u);
                           CBiquad band(CBiquad::Type::BandPass, 5200.0, 0.6);
                           CBiquad high(CBiquad::Type::HighPass, 3000.0, 0.707);
                           CBiquad noiseHigh(CBiquad::Type::HighPass, 4500.0, 0.707);
                           CBiquad air(CBiquad::Type::LowPass, 15000.0, 0.707);
                           std::vector<double> out(static_cast<size_t>(shape.GetFrameCount()));
                           for (int32_t i = 0; i < shape.GetFrameCount(); ++i)
                           {
                               const double t = shape.TimeOf(i);
                               const double env =
                                   Attack(t, 0.0015) * (0.4 * Decay(t, 0.05) + 0.6 * Decay(t, 0.5));
                               const double noiseEnv =
                                   Attack(t, 0.0015) * (0.5 * Decay(t, 0.03) + 0.5 * Decay(t, 0.38));
                               const double tone = band.Process(metal.Next() + upperMetal.Next());
                               const double hiss = noiseHigh.Process(noise.Next());
                               out[static_cast<size_t>(i)] =
                                   air.Process(high.Process(3.0 * tone * env + 0.3 * hiss * noiseEnv));
                           }
                           return out;
                       });
}

CKitSample CDrumSynth::Ride()
{
    return StereoMetal(1.6, 0.35,
                       [](const CKitSample& shape, double pitch, uint32_t seed)
                       {
                           CMetalOscillator metal(pitch * 1.1, static_cast<int>(seed) + 20);
                           CMetalOscillator bellMetal(pitch * 1.1, static_cast<int>(seed) + 30);
                           CNoise noise(0x41DEu * seed + 3u);
                           CBiquad band(CBiquad::Type::BandPass, 6200.0, 1.3);
                           CBiquad high(CBiquad::Type::HighPass, 3600.0, 0.707);
                           // The bell: a narrow band of the same metal lower down, ringing longer than the
                           // stick.
                           CBiquad bell(CBiquad::Type::BandPass, 2950.0, 4.0);
                           CBiquad noiseHigh(CBiquad::Type::HighPass, 6000.0, 0.707);
                           std::vector<double> out(static_cast<size_t>(shape.GetFrameCount()));
                           for (int32_t i = 0; i < shape.GetFrameCount(); ++i)
                           {
                               const double t = shape.TimeOf(i);
                               const double ping =
                                   Attack(t, 0.0008) * (0.45 * Decay(t, 0.018) + 0.55 * Decay(t, 0.45));
                               const double bellEnv = Attack(t, 0.0008) * Decay(t, 0.35);
                               const double shimmer = high.Process(band.Process(metal.Next())) * ping;
                               const double ring = bell.Process(bellMetal.Next()) * bellEnv;
                               const double stick = noiseHigh.Process(noise.Next()) * Decay(t, 0.012);
                               out[static_cast<size_t>(i)] = 1.6 * shimmer + 0.9 * ring + 0.15 * stick;
                           }
                           return out;
                       });
}

CKitSample CDrumSynth::Tom(double pitch, double seconds, double decay, uint32_t seed)
{
    CKitSample sample(seconds);
    CSweptSine body;
    CSweptSine overtone;
    CNoise noise(seed);
    CBiquad skin(CBiquad::Type::BandPass, std::min(4000.0, pitch * 12.0), 0.8);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        // Struck hard the membrane is tighter, so the note starts sharp and settles.
        const double glide = 1.0 + 0.45 * Decay(t, 0.04);
        const double tone = body.Next(pitch * glide) * Decay(t, decay) +
                            0.2 * overtone.Next(pitch * 1.59 * glide) * Decay(t, decay * 0.4);
        const double hit = skin.Process(noise.Next()) * (0.9 * Decay(t, 0.006) + 0.06 * Decay(t, 0.08));
        sample.SetMono(i, Saturate(tone + 0.5 * hit, 1.4));
    }
    return sample;
}

CKitSample CDrumSynth::LowTom()
{
    return Tom(92.0, 0.65, 0.2, 0x70A1u);
}

CKitSample CDrumSynth::MidTom()
{
    return Tom(132.0, 0.4, 0.17, 0x70A2u);
}

CKitSample CDrumSynth::HighTom()
{
    return Tom(185.0, 0.45, 0.14, 0x70A3u);
}

CKitSample CDrumSynth::Cowbell()
{
    CKitSample sample(0.4);
    CSquareOscillator low(540.0, 0.0);
    CSquareOscillator high(800.0, 0.25);
    CBiquad band(CBiquad::Type::BandPass, 1000.0, 1.1);
    CBiquad floor(CBiquad::Type::HighPass, 350.0, 0.707);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        // A bright strike that drops quickly to the lingering clank of the bell.
        const double env = Attack(t, 0.0005) * (0.55 * Decay(t, 0.012) + 0.45 * Decay(t, 0.12));
        const double tone = band.Process(0.5 * (low.Next() + high.Next()));
        sample.SetMono(i, Saturate(floor.Process(tone) * env * 2.0, 1.3));
    }
    return sample;
}

CKitSample CDrumSynth::Clave()
{
    CKitSample sample(0.15);
    CSweptSine wood;
    CSweptSine knock;
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const double t = sample.TimeOf(i);
        sample.SetMono(i, wood.Next(2480.0) * Decay(t, 0.022) + 0.25 * knock.Next(5100.0) * Decay(t, 0.004));
    }
    return sample;
}
