/*
 * Finds a cursor resource by name, checks its tag, size and hot spot, and only then copies its
 * fields and pixels into the object.
 */
#include "toolkit/CCursorResource.h"

#include "platform/CResourceStore.h"

#include <cstring>

bool CCursorResource::Load(std::string_view name)
{
    const ResourceEntry* entry = CResourceStore::Program().Find(name, ResourceType::Cursor);
    // The size is tested before the tag because the tag and the fields below lie in the first 12
    // bytes.
    if (entry == nullptr || entry->size < 12 || std::memcmp(entry->data, "BXCR", 4) != 0)
    {
        return false;
    }
    const uint8_t* p = entry->data;
    const int32_t width = p[4] | (p[5] << 8);
    const int32_t height = p[6] | (p[7] << 8);
    const int32_t hotSpotX = p[8] | (p[9] << 8);
    const int32_t hotSpotY = p[10] | (p[11] << 8);
    // A 32 x 32 cursor needs 4096 bytes here, so its entry must be exactly 4108 bytes long.
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // A hot spot off the picture would make the window system point somewhere the cursor does not show.
    if (entry->size != 12 + pixelBytes || hotSpotX >= width || hotSpotY >= height)
    {
        return false;
    }
    m_width = width;
    m_height = height;
    m_hotSpotX = hotSpotX;
    m_hotSpotY = hotSpotY;
    m_pixels.assign(p + 12, p + 12 + pixelBytes);
    return true;
}
