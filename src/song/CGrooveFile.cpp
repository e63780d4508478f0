/*
 * Writes a groove template to a file and reads it back, turning archive exceptions into an Error
 * with text to show. Both directions must keep the same order: magic, version, template.
 */
#include "song/CGrooveFile.h"

#include "platform/CArchiveException.h"
#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CSongExtension.h"

#include <array>

namespace
{
constexpr std::array<char, 4> kMagic{'B', 'X', 'G', 'V'};
} // namespace

void CGrooveFile::Save(const std::filesystem::path& path, const GrooveTemplate& groove)
{
    try
    {
        CArchiveWriter archive(path);
        archive.WriteBytes(kMagic.data(), kMagic.size());
        archive.WriteUInt32(kVersion);
        CSongExtension::WriteGrooveTemplate(archive, groove);
        // Comes last, so a write that throws never reaches the commit.
        archive.Commit();
    }
    catch (const CArchiveFileException& e)
    {
        throw Error("The groove could not be saved as " + path.string() + ".\n\n" + e.what());
    }
}

GrooveTemplate CGrooveFile::Load(const std::filesystem::path& path)
{
    const std::string notAGroove = path.string() + " is not a brixPulse groove file, or it is damaged.";
    try
    {
        CArchiveReader archive(path);
        std::array<char, 4> magic{};
        // Needs 4 magic bytes plus 4 for the version: a 7-byte file is refused before anything is
        // read.
        if (archive.GetRemaining() < magic.size() + 4)
            throw Error(notAGroove);
        archive.ReadBytes(magic.data(), magic.size());
        if (magic != kMagic)
            throw Error(notAGroove);
        if (archive.ReadUInt32() != kVersion)
            throw Error(path.string() + " was made by a newer brixPulse and cannot be read here.");
        GrooveTemplate groove = CSongExtension::ReadGrooveTemplate(archive);
        // Bytes left over after the template also make the file count as damaged.
        if (!archive.IsAtEnd())
            throw Error(notAGroove);
        return groove;
    }
    catch (const CArchiveException&)
    {
        // Content that cannot be parsed gets the same text as a wrong magic; the Errors thrown
        // above match neither handler and pass through unchanged.
        throw Error(notAGroove);
    }
    catch (const CArchiveFileException& e)
    {
        throw Error("The groove " + path.string() + " could not be opened.\n\n" + e.what());
    }
}
