/*
 * Multiplies each sample by a drive in 256ths, clips it to 16 bits and then attenuates the clipped
 * result, so Quieten lowers the volume without undoing the distortion.
 */
#include "effects/dynamics/CDistortion.h"

CDistortion::CDistortion()
{
    AddParameter("Distort", 256, 5000);
    AddParameter("Quieten", 0, 256);
}

void CDistortion::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    // Drive 256 is unity; a table missing the row plays the sound undistorted.
    const int32_t drive = ReadValue(Distort, 256);
    const int32_t quieten = ReadValue(Quieten);

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; ++i)
    {
        int32_t v = drive * samples[i] / 256;
        if (v > 32767)
            v = 32767;
        else if (v < -32768)
            v = -32768;
        // Drive 512 takes 20000 to 40000, clipped to 32767; quieten 128 then leaves 16383.
        samples[i] = static_cast<int16_t>(v * (256 - quieten) / 256);
    }
}

std::string CDistortion::GetName() const
{
    return "Distortion";
}
