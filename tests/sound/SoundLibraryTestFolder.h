#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// A private folder under the system's temporary folder, removed with everything in it when the
// test ends, in which a test lays out the sample files it needs.
class SoundLibraryTestFolder
{
public:
    SoundLibraryTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-library-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_path = made;
    }
    ~SoundLibraryTestFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    SoundLibraryTestFolder(const SoundLibraryTestFolder&) = delete;
    SoundLibraryTestFolder& operator=(const SoundLibraryTestFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Text() const { return m_path.string(); }

    // Creates the file (and its folders) with the given contents; returns its full path.
    std::filesystem::path MakeFile(const std::string& relative, const std::string& contents = "x") const
    {
        std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << contents;
        return path;
    }
    std::filesystem::path MakeFolder(const std::string& relative) const
    {
        std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path);
        return path;
    }

private:
    std::filesystem::path m_path;
};
