// The renderer's hot path: adding a prepared version into the accumulator with integer gains.

#include "sound/CSound.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <string_view>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
// The gains are 32-bit products that the mix has always let wrap; doing the arithmetic on
// unsigned values keeps that wrap defined.
constexpr int32_t WrapMul(int32_t a, int32_t b) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr int32_t WrapAdd(int32_t a, int32_t b) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrapSub(int32_t a, int32_t b) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// (envelope's integer part × pan factor × level) >> 15, the shift taken on the product as an
// unsigned number.
constexpr int32_t Gain(int32_t envelope, int32_t panFactor, int32_t level) noexcept
{
    const uint32_t product = static_cast<uint32_t>(WrapMul(WrapMul(envelope >> 16, panFactor), level));
    return static_cast<int32_t>(product >> 15);
}

// Adds (sample × gain) >> 8 into the accumulator. With 16-bit gains the product is an exact
// 16 × 16 -> 32 bit multiply, which SSE2 does eight lanes at a time (pmullw/pmulhw); with
// 32-bit gains it needs the slow 32-bit multiply, and wraps as the mix always has. Both give
// the same sums whenever the gains fit in 16 bits.
// Only ever inlined into the variants below, each of which is kept out of line: once inlined
// behind MixRun's range check, GCC proves the 16-bit gains equal to the 32-bit ones, drops the
// narrowing and falls back to the 32-bit multiply.
template <typename GainT>
[[gnu::always_inline]] inline void MixFramesBody(MixFrame* __restrict out, const StereoFrame* __restrict in,
                                                 int32_t frames, GainT gainLeft, GainT gainRight) noexcept
{
    const auto scaled = [](int16_t sample, GainT gain) noexcept
    {
        if constexpr (sizeof(GainT) == sizeof(int16_t))
            return (sample * gain) >> 8; // both promoted to int; the product always fits
        else
            return WrapMul(sample, gain) >> 8;
    };
    // Groups of a fixed size are what the vectoriser turns into whole vector operations at -O2,
    // where it does not add a scalar remainder of its own; the remainder is done here. Unrolled
    // whole, a group is one straight run of vector operations (the shape -O3 gives) instead of a
    // short inner loop that loads each source vector twice.
    constexpr int32_t kGroup = 8;
    const int32_t grouped = frames - frames % kGroup;
    int32_t i = 0;
    for (; i < grouped; i += kGroup)
    {
#pragma GCC unroll 8
        for (int32_t k = 0; k < kGroup; ++k)
        {
            out[i + k].left = WrapAdd(out[i + k].left, scaled(in[i + k].left, gainLeft));
            out[i + k].right = WrapAdd(out[i + k].right, scaled(in[i + k].right, gainRight));
        }
    }
    for (; i < frames; ++i)
    {
        out[i].left = WrapAdd(out[i].left, scaled(in[i].left, gainLeft));
        out[i].right = WrapAdd(out[i].right, scaled(in[i].right, gainRight));
    }
}

using MixFrames16 = void (*)(MixFrame* __restrict, const StereoFrame* __restrict, int32_t, int16_t,
                             int16_t) noexcept;

// The x86-64 baseline (SSE2), which every processor the program runs on has.
[[gnu::noinline]] void MixFramesBaseline(MixFrame* __restrict out, const StereoFrame* __restrict in,
                                         int32_t frames, int16_t gainLeft, int16_t gainRight) noexcept
{
    MixFramesBody<int16_t>(out, in, frames, gainLeft, gainRight);
}

[[gnu::noinline]] void MixFramesWide(MixFrame* __restrict out, const StereoFrame* __restrict in,
                                     int32_t frames, int32_t gainLeft, int32_t gainRight) noexcept
{
    MixFramesBody<int32_t>(out, in, frames, gainLeft, gainRight);
}

#if defined(__x86_64__)
// AVX2: twice the lanes per load and store of the accumulator, which is what bounds the loop. A
// frame's two samples, sign-extended to 32-bit lanes, times (gain, 0) pairs of 16-bit lanes give
// the exact products sample × gain in one vpmaddwd (the sign half meets the zero), which saves the
// low and high multiplies and the lane shuffles the vectoriser makes of the loop above.
[[gnu::always_inline, gnu::target("avx2")]] inline void
MixFourFramesAvx2(MixFrame* out, const StereoFrame* in, __m256i gains) noexcept
{
    const __m256i samples = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    const __m256i scaled = _mm256_srai_epi32(_mm256_madd_epi16(samples, gains), 8);
    auto* sums = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(sums, _mm256_add_epi32(_mm256_loadu_si256(sums), scaled));
}

[[gnu::noinline, gnu::target("avx2")]] void MixFramesAvx2(MixFrame* __restrict out,
                                                          const StereoFrame* __restrict in, int32_t frames,
                                                          int16_t gainLeft, int16_t gainRight) noexcept
{
    const int32_t left = static_cast<uint16_t>(gainLeft);
    const int32_t right = static_cast<uint16_t>(gainRight);
    const __m256i gains = _mm256_setr_epi32(left, right, left, right, left, right, left, right);
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8)
    {
        MixFourFramesAvx2(out + i, in + i, gains);
        MixFourFramesAvx2(out + i + 4, in + i + 4, gains);
    }
    if (i + 4 <= frames)
    {
        MixFourFramesAvx2(out + i, in + i, gains);
        i += 4;
    }
    for (; i < frames; ++i)
    {
        out[i].left = WrapAdd(out[i].left, (in[i].left * gainLeft) >> 8);
        out[i].right = WrapAdd(out[i].right, (in[i].right * gainRight) >> 8);
    }
}
#endif

struct MixVariant
{
    MixFrames16 mix;
    const char* name;
};

constexpr MixVariant kBaselineVariant{MixFramesBaseline, "baseline"};
#if defined(__x86_64__)
constexpr MixVariant kAvx2Variant{MixFramesAvx2, "avx2"};
#endif

// The widest variant this processor runs, or the baseline when asked for.
const MixVariant* PickVariant(bool baseline) noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (!baseline && __builtin_cpu_supports("avx2"))
        return &kAvx2Variant;
#endif
    return &kBaselineVariant;
}

bool EnvironmentAsksForBaseline() noexcept
{
    const char* value = std::getenv("BRIX_MIX_BASELINE");
    return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

std::atomic<const MixVariant*>& ChosenVariant() noexcept
{
    static std::atomic<const MixVariant*> chosen{PickVariant(EnvironmentAsksForBaseline())};
    return chosen;
}

constexpr bool FitsInt16(int32_t value) noexcept
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

// The envelope at the start of run `runs`, before that run clamps it, exactly as stepping run
// by run from the origin leaves it. While the ramp stays within 0 and the int32 range no clamp
// or wrap happens and the steps add up at once; otherwise they are taken one at a time.
int32_t EnvelopeAfterRuns(int32_t envelope, int32_t step, int32_t runs) noexcept
{
    if (runs <= 0)
        return envelope;
    const int64_t perRun = WrapMul(step, CSound::kMixRunFrames);
    const int64_t beforeLast = envelope + perRun * (runs - 1);
    const int64_t after = envelope + perRun * runs;
    if (envelope >= 0 && beforeLast >= 0 && after <= INT32_MAX)
        return static_cast<int32_t>(after);
    for (int32_t run = 0; run < runs; ++run)
        envelope = WrapAdd(std::max(envelope, 0), static_cast<int32_t>(perRun));
    return envelope;
}
} // namespace

void CSound::SetBaselineMix(bool baseline) noexcept
{
    ChosenVariant().store(PickVariant(baseline), std::memory_order_relaxed);
}

const char* CSound::GetMixVariant() noexcept
{
    return ChosenVariant().load(std::memory_order_relaxed)->name;
}

void CSound::MixRun(MixFrame* destination, const StereoFrame* source, int32_t frames, int32_t gainLeft,
                    int32_t gainRight) noexcept
{
    // Gains at the settings a song can reach stay near 1024, so the fast path is the usual one.
    if (FitsInt16(gainLeft) && FitsInt16(gainRight))
        ChosenVariant()
            .load(std::memory_order_relaxed)
            ->mix(destination, source, frames, static_cast<int16_t>(gainLeft),
                  static_cast<int16_t>(gainRight));
    else
        MixFramesWide(destination, source, frames, gainLeft, gainRight);
}

void CSound::Mix(MixFrame* accumulator, int32_t destOffset, int32_t sourceOffset, int32_t count,
                 int32_t leftEnvelope, int32_t leftStep, int32_t rightEnvelope, int32_t rightStep,
                 bool accent, int32_t tempo, int32_t skip, int32_t velocityFactor)
{
    assert(skip >= 0);
    std::lock_guard guard(m_lock);
    if (IsMuted())
        return;

    // Window frame w goes to accumulator[destOffset + w - skip] and comes from source frame
    // sourceOffset + w; the gain runs are counted from the first window frame the hit sounds in.
    int32_t origin = 0;
    if (sourceOffset < 0)
    {
        // The hit starts inside the window: the runs start where it starts, with the envelopes
        // as they stand there.
        origin = -sourceOffset;
        leftEnvelope = WrapSub(leftEnvelope, WrapMul(leftStep, sourceOffset));
        rightEnvelope = WrapSub(rightEnvelope, WrapMul(rightStep, sourceOffset));
        sourceOffset = 0;
    }

    const CSampleBuffer& version = GetVersion(GetVersionIndex(tempo));
    // Frames counted from the origin: the first mixed and one past the last.
    const int32_t first = std::max(skip - origin, 0);
    const int32_t last =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(skip) + count - origin,
                                               static_cast<int64_t>(version.GetFrameCount()) - sourceOffset));
    if (last <= first)
        return;

    const int32_t volume = GetVolume();
    const int32_t pan = GetPan();
    int32_t level = accent ? WrapMul(GetAccent(), volume) >> 8 : volume;
    // A plain hit's level is left untouched, so songs without dynamics mix as they always have.
    if (velocityFactor != 4096)
        level = static_cast<int32_t>(static_cast<int64_t>(level) * velocityFactor >> 12);
    // Where the origin's frame goes; with frames skipped it may lie before the accumulator.
    const int32_t shift = destOffset + origin - skip;
    const StereoFrame* source = version.Data() + sourceOffset;

    if (leftStep == 0 && rightStep == 0)
    {
        // A negative level cannot come from the renderer; read as a huge unsigned gain it
        // would be noise, so it counts as silence.
        const int32_t gainLeft = Gain(std::max(leftEnvelope, 0), 256 - pan, level);
        const int32_t gainRight = Gain(std::max(rightEnvelope, 0), pan, level);
        MixRun(accumulator + (shift + first), source + first, last - first, gainLeft, gainRight);
        return;
    }

    // The gain holds for a run of frames counted from the origin, however the window is cut.
    const int32_t firstRun = first / kMixRunFrames;
    leftEnvelope = EnvelopeAfterRuns(leftEnvelope, leftStep, firstRun);
    rightEnvelope = EnvelopeAfterRuns(rightEnvelope, rightStep, firstRun);
    for (int32_t done = firstRun * kMixRunFrames; done < last; done += kMixRunFrames)
    {
        leftEnvelope = std::max(leftEnvelope, 0);
        rightEnvelope = std::max(rightEnvelope, 0);
        const int32_t gainLeft = Gain(leftEnvelope, 256 - pan, level);
        const int32_t gainRight = Gain(rightEnvelope, pan, level);
        const int32_t from = std::max(done, first);
        MixRun(accumulator + (shift + from), source + from, std::min(done + kMixRunFrames, last) - from,
               gainLeft, gainRight);
        leftEnvelope = WrapAdd(leftEnvelope, WrapMul(leftStep, kMixRunFrames));
        rightEnvelope = WrapAdd(rightEnvelope, WrapMul(rightStep, kMixRunFrames));
    }
}
