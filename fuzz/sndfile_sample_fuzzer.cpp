// FLAC and AIFF samples: the first byte picks the ending (odd for AIFF, even for FLAC), the rest is
// the file. Both go through libsndfile and the sample converter.

#include "FuzzLibrary.h"
#include "sound/CSampleLoadError.h"
#include "sound/CWavFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string path =
        fuzz::WriteInputFile((data[0] & 1) != 0 ? "input.aiff" : "input.flac", data + 1, size - 1);
    try
    {
        CSampleBuffer frames = CWavFile::LoadSampleFile(path);
        (void)frames;
    }
    catch (const CSampleLoadError&)
    {
        // A file the readers refuse is the expected outcome for most inputs, not a finding.
    }
    return 0;
}
