#pragma once

#include "platform/CResourceStore.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A view of one resource of the program, and for a compressed resource its inflated bytes, which the
// object owns. Compressed resources are a 4-byte little-endian inflated length followed by one zlib
// stream.
class CGraphicResource
{
public:
    // The stream version handed to zlib's initialisation; any 1.x library accepts it.
    static constexpr const char* kZlibStreamVersion = "1.1.3";

    CGraphicResource() = default;

    static bool Exists(std::string_view name, std::string_view type) noexcept;

    // Finds the resource; throws CResourceException when there is none.
    void Open(std::string_view name, std::string_view type = ResourceType::Raw);
    // Open, then inflate. Throws the decompression errors with their user texts.
    void OpenCompressed(std::string_view name, std::string_view type);
    // Opens an image's packed pixels, stored raw or compressed; false when the image has neither
    // form. A raw form that cannot be opened gives way to the compressed one; a compressed form that
    // cannot be inflated throws.
    bool OpenPacked(std::string_view name);

    // The resource's bytes as stored, or after OpenCompressed the inflated bytes.
    std::span<const uint8_t> Bytes() const noexcept { return m_bytes; }

    // Inflates the stored form of a compressed resource (length word + zlib stream) in one call.
    static std::vector<uint8_t> Inflate(std::span<const uint8_t> stored,
                                        const char* zlibVersion = kZlibStreamVersion);

private:
    std::span<const uint8_t> m_bytes;
    std::vector<uint8_t> m_inflated;
};
