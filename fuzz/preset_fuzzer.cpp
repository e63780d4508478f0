// Preset files and the drum record inside them, read without audio as a preset is, then written
// back.

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "sound/CSound.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSound sound;
    try
    {
        CArchiveReader archive(std::vector<std::uint8_t>(data, data + size));
        sound.Serialize(archive, false);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    CArchiveWriter out;
    sound.Serialize(out);
    return 0;
}
