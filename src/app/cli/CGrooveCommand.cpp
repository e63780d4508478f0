/*
 * Turns a MIDI file into a groove template file by reading, extracting and saving in turn, and
 * rethrows each step's own error type as a CCliError with a status for that step. The output path
 * is printed only after the save.
 */
#include "app/cli/CGrooveCommand.h"

#include "app/cli/CCliError.h"
#include "engine/CMidiFileReader.h"
#include "engine/CMidiGroove.h"
#include "song/CGrooveFile.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

int CGrooveCommand::Run(const Options& options)
{
    MidiFile file;
    try
    {
        file = CMidiFileReader::ReadFile(options.input);
    }
    catch (const CMidiFileReader::CError& error)
    {
        throw CCliError(CCliError::kCannotOpen, error.what());
    }
    // The template takes the output's name, so the library lists it as the user named the file.
    std::string name = std::filesystem::path(options.output).stem().string();
    // For "out/funk.brixGroove" the stem is "funk"; a longer stem keeps its first kMaxNameLength
    // bytes.
    if (name.size() > GrooveTemplate::kMaxNameLength)
        name.resize(GrooveTemplate::kMaxNameLength);
    GrooveTemplate groove;
    try
    {
        groove = CMidiGroove::Extract(file, options.slotsPerBeat, name);
    }
    catch (const std::invalid_argument& error)
    {
        // Unlike the other two handlers, this one puts the input path before the message.
        throw CCliError(CCliError::kFailure, options.input + ": " + error.what());
    }
    try
    {
        CGrooveFile::Save(options.output, groove);
    }
    catch (const CGrooveFile::Error& error)
    {
        throw CCliError(CCliError::kCannotWrite, error.what());
    }
    std::printf("%s\n", options.output.c_str());
    return CCliError::kSuccess;
}
