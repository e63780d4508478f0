/*
 * Finds program resources and inflates the compressed ones. Bytes() is a view, either of the
 * store's data or of m_inflated, so a view of inflated bytes ends with the next successful Open or
 * with this object. OpenPacked chooses between the two forms of an image.
 */
#include "toolkit/CGraphicResource.h"

#include "toolkit/CResourceException.h"

#include <stdexcept>
#include <string>
#include <zlib.h>

namespace
{
const char* const kInitError = "Error initialising decompression for scheme file";
const char* const kInflateError = "Error decompressing scheme file";
const char* const kCorruptError = "Scheme file corrupt";

// Deflate cannot expand data by more than a factor of about 1032, so a length word beyond that
// bound can only come from a damaged resource; refusing it early avoids a huge useless allocation.
constexpr uint64_t kMaxInflateRatio = 1040;
} // namespace

bool CGraphicResource::Exists(std::string_view name, std::string_view type) noexcept
{
    return CResourceStore::Program().Exists(name, type);
}

void CGraphicResource::Open(std::string_view name, std::string_view type)
{
    const ResourceEntry* entry = CResourceStore::Program().Find(name, type);
    if (entry == nullptr)
    {
        throw CResourceException("The program resource \"" + std::string(name) + "\" of type " +
                                 std::string(type) + " is missing.");
    }
    m_inflated.clear();
    m_bytes = std::span<const uint8_t>(entry->data, entry->size);
}

void CGraphicResource::OpenCompressed(std::string_view name, std::string_view type)
{
    Open(name, type);
    // If Inflate throws, m_bytes still shows the stored, compressed form.
    m_inflated = Inflate(m_bytes);
    m_bytes = m_inflated;
}

std::vector<uint8_t> CGraphicResource::Inflate(std::span<const uint8_t> stored, const char* zlibVersion)
{
    if (stored.size() < 4)
    {
        throw std::runtime_error(kCorruptError);
    }
    const uint32_t length = static_cast<uint32_t>(stored[0]) | (static_cast<uint32_t>(stored[1]) << 8) |
                            (static_cast<uint32_t>(stored[2]) << 16) |
                            (static_cast<uint32_t>(stored[3]) << 24);
    const std::span<const uint8_t> stream = stored.subspan(4);
    // The 64-bit product cannot wrap for such sizes; a 100-byte stream allows up to 164 * 1040 =
    // 170560 bytes.
    if (length > (static_cast<uint64_t>(stream.size()) + 64) * kMaxInflateRatio)
    {
        throw std::runtime_error(kCorruptError);
    }
    std::vector<uint8_t> out(length);

    // Zeroed allocator fields make zlib use its own default allocation.
    z_stream z{};
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflateInit_(&z, zlibVersion, static_cast<int>(sizeof(z_stream))) != Z_OK)
    {
        throw std::runtime_error(kInitError);
    }
    // All input and output space is present, so one call must reach the end of the stream. Data
    // longer than the length word fails here; shorter data leaves space over and is caught by the
    // check on missing.
    const int result = inflate(&z, Z_FINISH);
    const uInt missing = z.avail_out;
    // Called before the checks so that zlib's state is freed even when they throw.
    inflateEnd(&z);
    if (result != Z_STREAM_END)
    {
        throw std::runtime_error(kInflateError);
    }
    if (missing != 0)
    {
        throw std::runtime_error(kCorruptError);
    }
    return out;
}

bool CGraphicResource::OpenPacked(std::string_view name)
{
    try
    {
        if (Exists(name, ResourceType::Raw))
        {
            Open(name, ResourceType::Raw);
            return true;
        }
    }
    catch (const CResourceException&)
    {
        // A raw resource that cannot be opened leaves the compressed kinds to try.
    }
    if (!Exists(name, ResourceType::RawCompressed))
        return false;
    // This stands outside the try, so a failure to inflate reaches the caller.
    OpenCompressed(name, ResourceType::RawCompressed);
    return true;
}
