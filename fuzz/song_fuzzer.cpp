// Song files from anywhere: reading must end in a result or an exception, never in a crash, a
// hang or a huge allocation, and whatever was read must write back out.

#include "FuzzLibrary.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSoundLibrary& library = fuzz::EmptyLibrary();
    CSong song;
    if (!fuzz::ReadSong(data, size, song))
        return 0;
    CArchiveWriter out;
    CSongWriter::Write(out, song, library);
    return 0;
}
