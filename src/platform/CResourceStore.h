#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The kinds of resource the program keeps. Types are compared without regard to case, like names.
namespace ResourceType
{
inline constexpr std::string_view Raw = "Raw";
inline constexpr std::string_view RawCompressed = "RAW_C";
inline constexpr std::string_view BitmapCompressed = "BMP_C";
inline constexpr std::string_view ColourPlaneCompressed = "RGB_BMP_C";
inline constexpr std::string_view AlphaPlaneCompressed = "A_BMP_C";
inline constexpr std::string_view Data = "RCDATA";
inline constexpr std::string_view Palette = "CutePalette";
inline constexpr std::string_view Cursor = "Cursor";
// String resources are named by their decimal identifier, e.g. "61224".
inline constexpr std::string_view String = "String";
} // namespace ResourceType

// One entry of a table compiled into the executable. The bytes live as long as the program.
struct ResourceEntry
{
    const char* name;
    const char* type;
    const unsigned char* data;
    std::size_t size;
};

// The resources of the program: tables of (name, type, bytes) looked up by name and type without
// regard to case. The executable's own tables are added at start-up to Program(); a table added
// later hides entries of the same name and type in tables added before it, which lets a test lay
// its fixtures over the artwork.
class CResourceStore
{
public:
    // Keeps a table in the store while it lives; the table itself must outlive the registration.
    class Registration
    {
    public:
        Registration(CResourceStore& store, std::span<const ResourceEntry> table);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        CResourceStore& m_store;
        const ResourceEntry* m_table;
    };

    CResourceStore() = default;
    CResourceStore(const CResourceStore&) = delete;
    CResourceStore& operator=(const CResourceStore&) = delete;

    // The resources compiled into this executable, the counterpart of its resource section. Tables
    // are added before any other thread starts; lookups only read.
    static CResourceStore& Program();

    void Add(std::span<const ResourceEntry> table);
    void Remove(std::span<const ResourceEntry> table);

    // The bytes of the resource, or nullptr when there is none of that name and type.
    const ResourceEntry* Find(std::string_view name, std::string_view type) const noexcept;
    bool Exists(std::string_view name, std::string_view type) const noexcept
    {
        return Find(name, type) != nullptr;
    }

private:
    std::vector<std::span<const ResourceEntry>> m_tables;
};
