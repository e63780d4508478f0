#include "effects/EffectArchive.h"

#include "effects/CEffectClassList.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <algorithm>
#include <cassert>
#include <string_view>
#include <utility>

namespace
{
constexpr std::uint16_t EffectSchema = 1;

// The smallest stored parameter: minimum, maximum and value, an empty name's one-byte length and a
// choice count of zero.
constexpr std::uint64_t MinimumParameterBytes = 3 * 4 + 1 + 4;
// The smallest stored choice: an empty text's one-byte length.
constexpr std::uint64_t MinimumChoiceBytes = 1;

// The effects' arithmetic is sized for their own ranges only; a file from anywhere may hold any
// 32-bit numbers, so each stored row keeps its name and choices but has its bounds pulled inside
// the class's row and its value between them. Rows the class does not have are dropped: nothing
// reads them, and the audio screen would build controls for numbers it cannot bound.
CEffect::ParameterTable FitToClass(CEffect::ParameterTable stored, const CEffect::ParameterTable& own)
{
    if (stored.size() > own.size())
        stored.resize(own.size());
    for (std::size_t index = 0; index < stored.size(); ++index)
    {
        CEffect::Parameter& parameter = stored[index];
        const CEffect::Parameter& bounds = own[index];
        parameter.minimum = std::clamp(parameter.minimum, bounds.minimum, bounds.maximum);
        parameter.maximum = std::clamp(parameter.maximum, bounds.minimum, bounds.maximum);
        if (parameter.minimum > parameter.maximum)
            std::swap(parameter.minimum, parameter.maximum);
        parameter.value = std::clamp(parameter.value, parameter.minimum, parameter.maximum);
    }
    return stored;
}
} // namespace

void WriteEffectTable(CArchiveWriter& archive, const CEffect::ParameterTable& table)
{
    archive.WriteInt32(static_cast<std::int32_t>(table.size()));
    for (const CEffect::Parameter& parameter : table)
    {
        archive.WriteInt32(parameter.minimum);
        archive.WriteInt32(parameter.maximum);
        archive.WriteInt32(parameter.value);
        archive.WriteString(parameter.name);
        archive.WriteInt32(static_cast<std::int32_t>(parameter.choices.size()));
        for (const std::string& choice : parameter.choices)
        {
            archive.WriteString(choice);
        }
    }
}

CEffect::ParameterTable ReadEffectTable(CArchiveReader& archive)
{
    CEffect::ParameterTable table(static_cast<std::size_t>(archive.ReadCount(MinimumParameterBytes)));
    for (CEffect::Parameter& parameter : table)
    {
        parameter.minimum = archive.ReadInt32();
        parameter.maximum = archive.ReadInt32();
        parameter.value = archive.ReadInt32();
        parameter.name = archive.ReadString();
        parameter.choices.resize(static_cast<std::size_t>(archive.ReadCount(MinimumChoiceBytes)));
        for (std::string& choice : parameter.choices)
        {
            choice = archive.ReadString();
        }
    }
    return table;
}

void WriteEffect(CArchiveWriter& archive, const CEffect& effect)
{
    const CEffectClassList::Record* record = CEffectClassList::FindByEffect(effect);
    assert(record != nullptr && "every effect that can sit in a slot is in the class list");
    archive.WriteObjectTag(record->className, EffectSchema);
    WriteEffectTable(archive, effect.GetTable());
}

std::unique_ptr<CEffect> ReadEffect(CArchiveReader& archive)
{
    std::unique_ptr<CEffect> effect = archive.ReadObject<CEffect>(
        [](std::string_view className) -> std::unique_ptr<CEffect>
        {
            const CEffectClassList::Record* record = CEffectClassList::FindByName(className);
            return record != nullptr ? CEffectClassList::Create(*record) : nullptr;
        },
        EffectSchema);
    if (effect)
    {
        effect->ReplaceTable(FitToClass(ReadEffectTable(archive), effect->GetTable()));
    }
    return effect;
}
