#include "song/CSongExtension.h"

#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CFormatException.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/HitExpression.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
using ChunkId = std::array<char, 4>;

[[noreturn]] void Refuse()
{
    throw CArchiveException(CArchiveException::Cause::BadSection);
}

// The undivided beats of a tree in tree order: the order the file's leaf indices count in.
void CollectLeaves(CBeat& beat, std::vector<CBeat*>& leaves)
{
    if (beat.GetChildren().empty())
    {
        leaves.push_back(&beat);
        return;
    }
    for (const std::unique_ptr<CBeat>& child : beat.GetChildren())
        CollectLeaves(*child, leaves);
}

struct HitEntry
{
    uint32_t line = 0;
    uint32_t leaf = 0;
    HitExpression expression;
};

std::vector<HitEntry> ListHits(const CPattern& pattern)
{
    std::vector<HitEntry> hits;
    const auto& lines = pattern.GetLines();
    for (size_t line = 0; line < lines.size(); ++line)
    {
        std::vector<CBeat*> leaves;
        CollectLeaves(*lines[line]->GetRoot(), leaves);
        for (size_t leaf = 0; leaf < leaves.size(); ++leaf)
        {
            const CBeat& beat = *leaves[leaf];
            if (beat.GetHit() != 0 && !beat.GetExpression().IsDefault())
                hits.push_back(
                    {static_cast<uint32_t>(line), static_cast<uint32_t>(leaf), beat.GetExpression()});
        }
    }
    return hits;
}

bool HasChanceHit(const CSong& song)
{
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
    {
        for (const HitEntry& hit : ListHits(*pattern))
        {
            if (hit.expression.chance < HitExpression::kMaxChance)
                return true;
        }
    }
    return false;
}

void WriteId(CArchiveWriter& archive, const ChunkId& id)
{
    archive.WriteBytes(id.data(), id.size());
}

void WriteChunk(CArchiveWriter& archive, const ChunkId& id, const CArchiveWriter& payload)
{
    WriteId(archive, id);
    archive.WriteUInt32(static_cast<uint32_t>(payload.GetData().size()));
    archive.WriteBytes(payload.GetData().data(), payload.GetData().size());
}

// Reads the payload of a chunk, checking first that the file holds all of it.
std::vector<uint8_t> ReadPayload(CArchiveReader& archive, uint32_t length)
{
    if (archive.GetRemaining() < length)
        Refuse();
    std::vector<uint8_t> payload(length);
    archive.ReadBytes(payload.data(), payload.size());
    return payload;
}

// A pattern has one chunk at most, so that no hit can be given two expressions.
void ReadHitsChunk(std::vector<uint8_t> payload, CSong& song, std::set<uint32_t>& patternsRead)
{
    CArchiveReader chunk(std::move(payload));
    if (chunk.GetRemaining() < 4)
        Refuse();
    const uint32_t index = chunk.ReadUInt32();
    if (index >= static_cast<uint32_t>(song.GetPatternCount()) || !patternsRead.insert(index).second)
        Refuse();
    CSongExtension::ReadPatternHits(chunk, *song.GetPattern(static_cast<int32_t>(index)));
    if (!chunk.IsAtEnd())
        Refuse();
}
} // namespace

bool CSongExtension::IsNeeded(const CSong& song)
{
    CSynchLock lock(song.GetLock());
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
    {
        if (!ListHits(*pattern).empty())
            return true;
    }
    return false;
}

void CSongExtension::Write(CArchiveWriter& archive, const CSong& song)
{
    CSynchLock lock(song.GetLock());
    if (!IsNeeded(song))
        return;
    archive.WriteBytes(kMagic.data(), kMagic.size());
    archive.WriteUInt32(kSectionVersion);

    const auto& patterns = song.GetPatterns();
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        if (ListHits(*patterns[i]).empty())
            continue;
        CArchiveWriter payload;
        payload.WriteUInt32(static_cast<uint32_t>(i));
        WritePatternHits(payload, *patterns[i]);
        WriteChunk(archive, kHitsId, payload);
    }
    // Without a hit left to chance the seed decides nothing, and a song whose only change was
    // a new seed would otherwise stop keeping its old bytes.
    if (HasChanceHit(song))
    {
        CArchiveWriter payload;
        payload.WriteUInt32(song.GetChanceSeed());
        WriteChunk(archive, kSeedId, payload);
    }
}

void CSongExtension::Read(CArchiveReader& archive, CSong& song)
{
    CSynchLock lock(song.GetLock());
    if (archive.IsAtEnd())
        return;
    // Bytes after the version 4 records that do not open with the section's magic were always
    // ignored by readers of version 4, so a file carrying them still opens; the user is told,
    // since saving will not keep them.
    ChunkId magic{};
    if (archive.GetRemaining() < magic.size())
    {
        song.AddReadNotice(kTrailingDataNotice);
        return;
    }
    archive.ReadBytes(magic.data(), magic.size());
    if (magic != kMagic)
    {
        song.AddReadNotice(kTrailingDataNotice);
        return;
    }
    if (archive.GetRemaining() < 4)
        Refuse();
    const uint32_t version = archive.ReadUInt32();
    // A later layout would say so with a new version; chunks alone never need one.
    if (version != kSectionVersion)
        throw CFormatException();

    std::set<uint32_t> patternsRead;
    while (!archive.IsAtEnd())
    {
        ChunkId id{};
        if (archive.GetRemaining() < id.size() + 4)
            Refuse();
        archive.ReadBytes(id.data(), id.size());
        const uint32_t length = archive.ReadUInt32();
        std::vector<uint8_t> payload = ReadPayload(archive, length);
        if (id == kHitsId)
        {
            ReadHitsChunk(std::move(payload), song, patternsRead);
        }
        else if (id == kSeedId)
        {
            if (payload.size() != 4)
            {
                song.AddReadNotice(kSeedSkippedNotice);
                continue;
            }
            CArchiveReader chunk(std::move(payload));
            song.SetChanceSeed(chunk.ReadUInt32());
        }
        else
        {
            song.SetHoldsNewerData(true);
            song.AddReadNotice(kNewerDataNotice);
        }
    }
}

void CSongExtension::WritePatternHits(CArchiveWriter& archive, const CPattern& pattern)
{
    CSynchLock lock(pattern.GetLock());
    const std::vector<HitEntry> hits = ListHits(pattern);
    archive.WriteUInt32(static_cast<uint32_t>(hits.size()));
    for (const HitEntry& hit : hits)
    {
        const HitExpression& e = hit.expression;
        archive.WriteUInt32(hit.line);
        archive.WriteUInt32(hit.leaf);
        archive.WriteByte(static_cast<uint8_t>(e.velocity));
        archive.WriteByte(static_cast<uint8_t>(static_cast<int8_t>(e.offset)));
        archive.WriteByte(static_cast<uint8_t>(e.chance));
        archive.WriteByte(static_cast<uint8_t>(e.ratchet));
        archive.WriteByte(static_cast<uint8_t>(e.shape));
        archive.WriteByte(static_cast<uint8_t>(e.flamMs));
        archive.WriteByte(static_cast<uint8_t>(e.grace));
    }
}

void CSongExtension::ReadPatternHits(CArchiveReader& archive, CPattern& pattern)
{
    CSynchLock lock(pattern.GetLock());
    if (archive.GetRemaining() < 4)
        Refuse();
    const uint32_t count = archive.ReadUInt32();
    if (archive.GetRemaining() / kHitEntryBytes < count)
        Refuse();

    std::vector<std::vector<CBeat*>> leaves(pattern.GetLines().size());
    for (size_t line = 0; line < leaves.size(); ++line)
        CollectLeaves(*pattern.GetLines()[line]->GetRoot(), leaves[line]);

    // The whole list is checked before any beat takes a value, so a bad entry changes nothing.
    std::vector<std::pair<CBeat*, HitExpression>> found;
    std::set<CBeat*> named;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t line = archive.ReadUInt32();
        const uint32_t leaf = archive.ReadUInt32();
        HitExpression e;
        e.velocity = archive.ReadByte();
        e.offset = static_cast<int8_t>(archive.ReadByte());
        e.chance = archive.ReadByte();
        e.ratchet = archive.ReadByte();
        const uint8_t shape = archive.ReadByte();
        e.shape = static_cast<HitExpression::RatchetShape>(shape);
        e.flamMs = archive.ReadByte();
        e.grace = archive.ReadByte();
        if (shape > static_cast<uint8_t>(HitExpression::RatchetShape::Falling) || !e.IsValid())
            Refuse();
        if (line >= leaves.size() || leaf >= leaves[line].size())
            Refuse();
        CBeat* beat = leaves[line][leaf];
        if (beat->GetHit() == 0 || !named.insert(beat).second)
            Refuse();
        found.emplace_back(beat, e);
    }
    for (const auto& [beat, expression] : found)
        beat->SetExpression(expression);
}
