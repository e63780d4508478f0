// The default kit that the build synthesises beside the program: every file must load through the
// program's own loader, be a clean one-shot at a sensible level, and sound like the drum it names.

#include "SampleFixtures.h"
#include "sound/CSampleBuffer.h"
#include "sound/CWavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr double Rate = 44100.0;

struct KitDrum
{
    const char* fileName;
    double minSeconds;
    double maxSeconds;
    // Cymbals carry a little width; everything else sits in the centre, the same in both channels.
    bool stereo;
};

const KitDrum Kit[] = {
    {"Kick.wav", 0.3, 0.7, false},      {"Snare.wav", 0.15, 0.6, false},    {"Clap.wav", 0.2, 1.0, false},
    {"Rim Shot.wav", 0.05, 0.3, false}, {"Closed Hat.wav", 0.1, 0.4, true}, {"Open Hat.wav", 0.1, 0.4, true},
    {"Low Tom.wav", 0.3, 1.0, false},   {"Mid Tom.wav", 0.3, 1.0, false},   {"High Tom.wav", 0.3, 1.0, false},
    {"Crash.wav", 0.8, 2.0, true},      {"Ride.wav", 0.8, 2.0, true},       {"Cowbell.wav", 0.1, 0.6, false},
    {"Clave.wav", 0.05, 0.3, false},
};

fs::path BuildFolder()
{
    // The tests run from <build>/tests, the program and its Sounds folder live in <build>/src/app.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

fs::path KitFolder()
{
    return BuildFolder() / "src" / "app" / "Sounds" / "Default Kit";
}

CSampleBuffer LoadDrum(const std::string& fileName)
{
    return CWavFile::LoadSampleFile((KitFolder() / fileName).string());
}

std::vector<double> MonoMix(const CSampleBuffer& buffer)
{
    std::vector<double> mono(static_cast<size_t>(buffer.GetFrameCount()));
    for (int32_t i = 0; i < buffer.GetFrameCount(); ++i)
        mono[static_cast<size_t>(i)] = 0.5 * (buffer[i].left + buffer[i].right);
    return mono;
}

// Share of the signal's energy below `cutoff` Hz. By Parseval the total is the sum of squares in
// time, so only the bins below the cutoff need a DFT; both mirror halves of each bin count.
double EnergyShareBelow(const std::vector<double>& signal, double cutoff)
{
    const size_t n = signal.size();
    double total = 0.0;
    for (double x : signal)
        total += x * x;
    double below = 0.0;
    for (size_t k = 0; static_cast<double>(k) * Rate / static_cast<double>(n) < cutoff; ++k)
    {
        double re = 0.0;
        double im = 0.0;
        const double w = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        for (size_t i = 0; i < n; ++i)
        {
            re += signal[i] * std::cos(w * static_cast<double>(i));
            im -= signal[i] * std::sin(w * static_cast<double>(i));
        }
        below += (k == 0 ? 1.0 : 2.0) * (re * re + im * im) / static_cast<double>(n);
    }
    return below / total;
}

// The frequency of the strongest component between `low` and `high` Hz, in steps of 1 Hz.
double StrongestFrequency(const std::vector<double>& signal, double low, double high)
{
    double best = low;
    double bestPower = -1.0;
    for (double f = low; f <= high; f += 1.0)
    {
        double re = 0.0;
        double im = 0.0;
        const double w = 2.0 * std::numbers::pi * f / Rate;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            re += signal[i] * std::cos(w * static_cast<double>(i));
            im -= signal[i] * std::sin(w * static_cast<double>(i));
        }
        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

uint16_t Le16(const fixtures::Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t Le32(const fixtures::Bytes& b, size_t at)
{
    return static_cast<uint32_t>(Le16(b, at)) | (static_cast<uint32_t>(Le16(b, at + 2)) << 16);
}

int PeakOf(const CSampleBuffer& buffer, int32_t first, int32_t count)
{
    int peak = 0;
    for (int32_t i = first; i < first + count; ++i)
        peak = std::max(
            {peak, std::abs(static_cast<int>(buffer[i].left)), std::abs(static_cast<int>(buffer[i].right))});
    return peak;
}
} // namespace

TEST(DefaultKitTest, EveryFileIsSixteenBitStereoAt44100)
{
    for (const KitDrum& drum : Kit)
    {
        SCOPED_TRACE(drum.fileName);
        // The loader converts whatever it reads, so the format is checked in the file itself.
        const fixtures::Bytes bytes = fixtures::ReadFile((KitFolder() / drum.fileName).string());
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "fmt ");
        EXPECT_EQ(Le16(bytes, 20), 1) << "PCM";
        EXPECT_EQ(Le16(bytes, 22), 2) << "channels";
        EXPECT_EQ(Le32(bytes, 24), 44100u) << "rate";
        EXPECT_EQ(Le16(bytes, 34), 16) << "bits";

        const CSampleBuffer frames = LoadDrum(drum.fileName);
        const double seconds = frames.GetFrameCount() / Rate;
        EXPECT_GE(seconds, drum.minSeconds);
        EXPECT_LE(seconds, drum.maxSeconds);
    }
}

TEST(DefaultKitTest, EveryDrumIsAClickFreeOneShotAtAUsefulLevel)
{
    for (const KitDrum& drum : Kit)
    {
        SCOPED_TRACE(drum.fileName);
        const CSampleBuffer frames = LoadDrum(drum.fileName);
        const int32_t count = frames.GetFrameCount();
        ASSERT_GT(count, 4410);

        // Loud enough to use without gain, with the headroom of a peak near -1 dBFS.
        const int peak = PeakOf(frames, 0, count);
        EXPECT_LT(peak, 32767);
        EXPECT_GT(peak, 26000);

        double sumLeft = 0.0;
        double sumRight = 0.0;
        double sumSquares = 0.0;
        for (int32_t i = 0; i < count; ++i)
        {
            sumLeft += frames[i].left;
            sumRight += frames[i].right;
            sumSquares += 0.5 * (frames[i].left * frames[i].left + frames[i].right * frames[i].right);
        }
        EXPECT_GT(std::sqrt(sumSquares / count), 32768.0 * 0.03) << "RMS below -30 dBFS";
        EXPECT_LT(std::abs(sumLeft / count), 32768.0 * 0.0025) << "DC on the left";
        EXPECT_LT(std::abs(sumRight / count), 32768.0 * 0.0025) << "DC on the right";

        // A sample that starts or stops away from zero clicks every time it is triggered or cut.
        EXPECT_LE(PeakOf(frames, 0, 1), 64);
        EXPECT_LE(PeakOf(frames, count - 1, 1), 64);
        EXPECT_LT(PeakOf(frames, count - 221, 221), 328) << "the last 5 ms must already be quiet";
    }
}

TEST(DefaultKitTest, OnlyTheCymbalsHaveStereoWidth)
{
    for (const KitDrum& drum : Kit)
    {
        SCOPED_TRACE(drum.fileName);
        const CSampleBuffer frames = LoadDrum(drum.fileName);
        double mid = 0.0;
        double side = 0.0;
        for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
        {
            const double m = 0.5 * (frames[i].left + frames[i].right);
            const double s = 0.5 * (frames[i].left - frames[i].right);
            mid += m * m;
            side += s * s;
        }
        if (drum.stereo)
        {
            // Wide enough to hear, narrow enough to stay centred and survive a mono sum.
            EXPECT_GT(side, 0.01 * mid);
            EXPECT_LT(side, 0.25 * mid);
        }
        else
        {
            EXPECT_EQ(side, 0.0);
        }
    }
}

TEST(DefaultKitTest, KickIsLowAndClosedHatIsHigh)
{
    const std::vector<double> kick = MonoMix(LoadDrum("Kick.wav"));
    EXPECT_GT(EnergyShareBelow(kick, 150.0), 0.75);

    const std::vector<double> hat = MonoMix(LoadDrum("Closed Hat.wav"));
    EXPECT_GT(1.0 - EnergyShareBelow(hat, 5000.0), 0.8);
}

TEST(DefaultKitTest, TomsRiseInPitchFromLowToHigh)
{
    const double low = StrongestFrequency(MonoMix(LoadDrum("Low Tom.wav")), 40.0, 400.0);
    const double mid = StrongestFrequency(MonoMix(LoadDrum("Mid Tom.wav")), 40.0, 400.0);
    const double high = StrongestFrequency(MonoMix(LoadDrum("High Tom.wav")), 40.0, 400.0);
    // A musical interval apart, not just a few hertz.
    EXPECT_GT(mid, low * 1.2);
    EXPECT_GT(high, mid * 1.2);
    EXPECT_GT(low, 60.0);
    EXPECT_LT(high, 300.0);
}

TEST(DefaultKitTest, GeneratorWritesTheSameBytesOnEveryRun)
{
    const fs::path generator = BuildFolder() / "tools" / "kit" / "brix_kit";
    ASSERT_TRUE(fs::exists(generator)) << generator;
    fixtures::TempDir folder;
    const std::string output = folder.File("kit");
    const std::string command = "'" + generator.string() + "' '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const KitDrum& drum : Kit)
    {
        SCOPED_TRACE(drum.fileName);
        const fixtures::Bytes fresh = fixtures::ReadFile((fs::path(output) / drum.fileName).string());
        const fixtures::Bytes built = fixtures::ReadFile((KitFolder() / drum.fileName).string());
        ASSERT_EQ(fresh.size(), built.size());
        const auto difference = std::mismatch(fresh.begin(), fresh.end(), built.begin()).first;
        EXPECT_TRUE(difference == fresh.end()) << "first difference at byte " << (difference - fresh.begin());
    }
}
