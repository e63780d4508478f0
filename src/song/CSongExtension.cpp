/*
 * Saves and loads an optional section that follows the version 4 records in a song's archive and
 * carries hit expressions, grooves and the chance seed. Write emits a magic, a version and then
 * chunks of id, length and payload, or nothing at all when the song has nothing to put there. Read
 * walks the chunks in whatever order they come, applying hits and the seed at once but holding
 * grooves back until the end. Malformed hits or templates throw, while an unusable seed or groove
 * setting is skipped with a notice. Both directions hold the song's lock throughout.
 */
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

#include <map>
#include <memory>
#include <optional>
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
    // A beat without children is itself a leaf, so an undivided line has the single leaf 0. If a
    // root is split in two and its first half in three, leaves 0 to 2 lie in the first half and
    // leaf 3 is the second half.
    if (beat.GetChildren().empty())
    {
        leaves.push_back(&beat);
        return;
    }
    for (const std::unique_ptr<CBeat>& child : beat.GetChildren())
        CollectLeaves(*child, leaves);
}

// Addresses a beat by its line in the pattern and its leaf index within that line's tree, so an
// entry is only meaningful while the tree keeps its divisions.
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
        // A fresh list for each line makes the leaf index start again at 0.
        std::vector<CBeat*> leaves;
        CollectLeaves(*lines[line]->GetRoot(), leaves);
        for (size_t leaf = 0; leaf < leaves.size(); ++leaf)
        {
            const CBeat& beat = *leaves[leaf];
            // Default expressions are left out to keep the section small or absent. Silent beats
            // are left out too, because ReadPatternHits refuses an entry that names a beat without
            // a hit.
            if (beat.GetHit() != 0 && !beat.GetExpression().IsDefault())
                hits.push_back(
                    {static_cast<uint32_t>(line), static_cast<uint32_t>(leaf), beat.GetExpression()});
        }
    }
    return hits;
}

// Humanise draws from the chance seed too.
bool Humanises(const CSong& song)
{
    const auto loose = [](const GrooveSetting& g) { return g.humaniseMs > 0 || g.humaniseVelocity > 0; };
    if (loose(song.GetGroove()))
        return true;
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
    {
        const std::optional<GrooveSetting> own = pattern->GetOwnGroove();
        if (own && loose(*own))
            return true;
    }
    return false;
}

// A pattern's own groove counts by its presence, even when its values equal the defaults, since
// having one is a state that must survive a save.
bool HoldsGrooves(const CSong& song)
{
    if (!song.GetGrooveTemplates().empty() || !(song.GetGroove() == GrooveSetting{}))
        return true;
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
    {
        if (pattern->GetOwnGroove())
            return true;
    }
    return false;
}

// Works on ListHits, so a chance left on a silent beat does not count.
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

// The payload is finished in its own writer first because its length goes ahead of it. The length
// leaves out the eight bytes of id and length: a seed chunk says 4 and takes 12 bytes in all.
void WriteChunk(CArchiveWriter& archive, const ChunkId& id, const CArchiveWriter& payload)
{
    WriteId(archive, id);
    archive.WriteUInt32(static_cast<uint32_t>(payload.GetData().size()));
    archive.WriteBytes(payload.GetData().data(), payload.GetData().size());
}

// Reads the payload of a chunk, checking first that the file holds all of it.
std::vector<uint8_t> ReadPayload(CArchiveReader& archive, uint32_t length)
{
    // Checked before the allocation, so a damaged length cannot ask for more memory than the file
    // has bytes.
    if (archive.GetRemaining() < length)
        Refuse();
    std::vector<uint8_t> payload(length);
    archive.ReadBytes(payload.data(), payload.size());
    return payload;
}

// A pattern has one chunk at most, so that no hit can be given two expressions.
void ReadHitsChunk(std::vector<uint8_t> payload, CSong& song, std::set<uint32_t>& patternsRead)
{
    // A reader of its own confines the hits to this chunk; a wrong count cannot run on into the
    // next one.
    CArchiveReader chunk(std::move(payload));
    if (chunk.GetRemaining() < 4)
        Refuse();
    const uint32_t index = chunk.ReadUInt32();
    // The index is compared while still unsigned, so the cast below cannot turn it negative. The
    // insert fails for a pattern that already had its chunk.
    if (index >= static_cast<uint32_t>(song.GetPatternCount()) || !patternsRead.insert(index).second)
        Refuse();
    CSongExtension::ReadPatternHits(chunk, *song.GetPattern(static_cast<int32_t>(index)));
    // Bytes left over mean that the hit count and the chunk length disagree.
    if (!chunk.IsAtEnd())
        Refuse();
}
} // namespace

// The seed needs no test of its own here for chance hits: such a hit is not default, so ListHits
// already reports it.
bool CSongExtension::IsNeeded(const CSong& song)
{
    CSynchLock lock(song.GetLock());
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
    {
        if (!ListHits(*pattern).empty())
            return true;
    }
    return HoldsGrooves(song);
}

void CSongExtension::Write(CArchiveWriter& archive, const CSong& song)
{
    CSynchLock lock(song.GetLock());
    // IsNeeded takes the song's lock again while this method holds it, so the lock must be one
    // that the same thread can take twice.
    if (!IsNeeded(song))
        return;
    archive.WriteBytes(kMagic.data(), kMagic.size());
    archive.WriteUInt32(kSectionVersion);

    const auto& patterns = song.GetPatterns();
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        // Patterns without listed hits get no chunk, which is why each payload starts with the
        // pattern's index instead of relying on chunk order.
        if (ListHits(*patterns[i]).empty())
            continue;
        CArchiveWriter payload;
        payload.WriteUInt32(static_cast<uint32_t>(i));
        WritePatternHits(payload, *patterns[i]);
        WriteChunk(archive, kHitsId, payload);
    }
    // Settings refer to a template by its position, so the templates have to be written in list
    // order.
    for (const GrooveTemplate& groove : song.GetGrooveTemplates())
    {
        CArchiveWriter payload;
        WriteGrooveTemplate(payload, groove);
        WriteChunk(archive, kGrooveTemplateId, payload);
    }
    if (!(song.GetGroove() == GrooveSetting{}))
    {
        CArchiveWriter payload;
        WriteGrooveSetting(payload, song.GetGroove());
        WriteChunk(archive, kSongGrooveId, payload);
    }
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const std::optional<GrooveSetting> own = patterns[i]->GetOwnGroove();
        if (!own)
            continue;
        CArchiveWriter payload;
        payload.WriteUInt32(static_cast<uint32_t>(i));
        WriteGrooveSetting(payload, *own);
        WriteChunk(archive, kPatternGrooveId, payload);
    }
    // Without a hit left to chance or a looseness the seed decides nothing, and a song whose only
    // change was a new seed would otherwise stop keeping its old bytes.
    if (HasChanceHit(song) || Humanises(song))
    {
        CArchiveWriter payload;
        payload.WriteUInt32(song.GetChanceSeed());
        WriteChunk(archive, kSeedId, payload);
    }
}

void CSongExtension::Read(CArchiveReader& archive, CSong& song)
{
    CSynchLock lock(song.GetLock());
    // Nothing after the records is the ordinary case of a song for which Write added no section.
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
    // Once the magic has matched, the bytes are taken to be this section, so a cut-off version is
    // an error and no longer trailing data.
    if (archive.GetRemaining() < 4)
        Refuse();
    const uint32_t version = archive.ReadUInt32();
    // A later layout would say so with a new version; chunks alone never need one.
    if (version != kSectionVersion)
        throw CFormatException();

    std::set<uint32_t> patternsRead;
    std::vector<GrooveTemplate> templates;
    std::optional<GrooveSetting> songGroove;
    std::map<uint32_t, GrooveSetting> patternGrooves;
    while (!archive.IsAtEnd())
    {
        ChunkId id{};
        // A chunk header is eight bytes, four of id and four of length.
        if (archive.GetRemaining() < id.size() + 4)
            Refuse();
        archive.ReadBytes(id.data(), id.size());
        const uint32_t length = archive.ReadUInt32();
        // The payload is taken whole before the id is looked at, so a skipped or unknown chunk
        // still leaves the archive at the start of the next one.
        std::vector<uint8_t> payload = ReadPayload(archive, length);
        if (id == kHitsId)
        {
            ReadHitsChunk(std::move(payload), song, patternsRead);
        }
        else if (id == kSeedId)
        {
            // A seed of the wrong size leaves the song's present seed in place, since playback can
            // go on with another one.
            if (payload.size() != 4)
            {
                song.AddReadNotice(kSeedSkippedNotice);
                continue;
            }
            CArchiveReader chunk(std::move(payload));
            song.SetChanceSeed(chunk.ReadUInt32());
        }
        else if (id == kGrooveTemplateId)
        {
            CArchiveReader chunk(std::move(payload));
            templates.push_back(ReadGrooveTemplate(chunk));
            // Tested after the push, so exactly kMaxTemplates templates are accepted and one more
            // is refused.
            if (!chunk.IsAtEnd() || templates.size() > static_cast<size_t>(GrooveSetting::kMaxTemplates))
                Refuse();
        }
        else if (id == kSongGrooveId)
        {
            std::optional<GrooveSetting> groove;
            // The first usable song groove wins; a later one is not even parsed and ends in the
            // notice.
            if (payload.size() == kGrooveSettingBytes && !songGroove)
            {
                CArchiveReader chunk(std::move(payload));
                groove = ReadGrooveSetting(chunk);
            }
            if (groove)
                songGroove = groove;
            else
                song.AddReadNotice(kGrooveSkippedNotice);
        }
        else if (id == kPatternGrooveId)
        {
            std::optional<GrooveSetting> groove;
            uint32_t index = 0;
            if (payload.size() == 4 + kGrooveSettingBytes)
            {
                CArchiveReader chunk(std::move(payload));
                index = chunk.ReadUInt32();
                groove = ReadGrooveSetting(chunk);
            }
            // The emplace comes last so that only a usable setting claims its pattern. It fails
            // for a second setting of the same pattern, which keeps the first and falls through to
            // the notice.
            if (groove && index < static_cast<uint32_t>(song.GetPatternCount()) &&
                patternGrooves.emplace(index, *groove).second)
                continue;
            song.AddReadNotice(kGrooveSkippedNotice);
        }
        else
        {
            // The payload of an unknown chunk is not kept; the flag and the notice are all that
            // remains of it.
            song.SetHoldsNewerData(true);
            song.AddReadNotice(kNewerDataNotice);
        }
    }

    // Settings may come before the templates they name; they are judged once all are read.
    const auto names = [&templates](const GrooveSetting& g)
    { return g.templateIndex < static_cast<int32_t>(templates.size()); };
    // With two templates, indices 0 and 1 pass and 2 does not. A setting that fails is dropped
    // whole, not applied without its template.
    if (songGroove && names(*songGroove))
        song.SetGroove(*songGroove);
    else if (songGroove)
        song.AddReadNotice(kGrooveSkippedNotice);
    for (const auto& [index, groove] : patternGrooves)
    {
        if (names(groove))
            song.GetPattern(static_cast<int32_t>(index))->SetOwnGroove(groove);
        else
            song.AddReadNotice(kGrooveSkippedNotice);
    }
    // The move must follow the checks above, because they read the size of this list.
    song.SetGrooveTemplates(std::move(templates));
}

// Writes nine bytes, in the order ReadGrooveSetting takes them. A change of field or width has to
// be made in both and in kGrooveSettingBytes, which Read compares with the payload size.
void CSongExtension::WriteGrooveSetting(CArchiveWriter& archive, const GrooveSetting& groove)
{
    archive.WriteUInt16(static_cast<uint16_t>(groove.swing));
    archive.WriteByte(static_cast<uint8_t>(groove.grid));
    archive.WriteUInt16(static_cast<uint16_t>(groove.templateIndex));
    archive.WriteByte(static_cast<uint8_t>(groove.timingAmount));
    archive.WriteByte(static_cast<uint8_t>(groove.velocityAmount));
    archive.WriteByte(static_cast<uint8_t>(groove.humaniseMs));
    archive.WriteByte(static_cast<uint8_t>(groove.humaniseVelocity));
}

// Returns nothing instead of throwing, so that Read can skip the setting and carry on. Whether the
// named template exists is not checked here.
std::optional<GrooveSetting> CSongExtension::ReadGrooveSetting(CArchiveReader& archive)
{
    if (archive.GetRemaining() < kGrooveSettingBytes)
        return std::nullopt;
    GrooveSetting groove;
    groove.swing = archive.ReadUInt16();
    const uint8_t grid = archive.ReadByte();
    groove.grid = static_cast<GrooveSetting::Grid>(grid);
    const uint16_t index = archive.ReadUInt16();
    // The index is stored unsigned, so without this mapping 0xFFFF would come back as template
    // 65535.
    groove.templateIndex = index == 0xFFFF ? GrooveSetting::kNoTemplate : index;
    groove.timingAmount = archive.ReadByte();
    groove.velocityAmount = archive.ReadByte();
    groove.humaniseMs = archive.ReadByte();
    groove.humaniseVelocity = archive.ReadByte();
    // The raw byte is compared with the last grid value, as the cast above accepts a byte that
    // matches no enumerator.
    if (grid > static_cast<uint8_t>(GrooveSetting::Grid::Sixteenths) || !groove.IsValid())
        return std::nullopt;
    return groove;
}

void CSongExtension::WriteGrooveTemplate(CArchiveWriter& archive, const GrooveTemplate& groove)
{
    archive.WriteString(groove.name);
    // Goes ahead of the slots because the reader needs it to work out how many follow.
    archive.WriteByte(static_cast<uint8_t>(groove.slotsPerBeat));
    for (int32_t i = 0; i < groove.SlotCount(); ++i)
    {
        const GrooveSlot& slot = groove.places[static_cast<size_t>(i)];
        archive.WriteInt16(static_cast<int16_t>(slot.timing));
        archive.WriteByte(static_cast<uint8_t>(slot.velocity));
    }
}

GrooveTemplate CSongExtension::ReadGrooveTemplate(CArchiveReader& archive)
{
    GrooveTemplate groove;
    groove.name = archive.ReadString();
    if (archive.GetRemaining() < 1)
        Refuse();
    groove.slotsPerBeat = archive.ReadByte();
    // Must come before SlotCount is used, since that count sizes the loop that indexes places.
    if (groove.slotsPerBeat != GrooveTemplate::kCoarse && groove.slotsPerBeat != GrooveTemplate::kFine)
        Refuse();
    // Each slot takes three bytes, two of timing and one of velocity.
    if (archive.GetRemaining() < static_cast<uint64_t>(groove.SlotCount()) * 3)
        Refuse();
    for (int32_t i = 0; i < groove.SlotCount(); ++i)
    {
        GrooveSlot& slot = groove.places[static_cast<size_t>(i)];
        slot.timing = archive.ReadInt16();
        slot.velocity = archive.ReadByte();
    }
    if (!groove.IsValid())
        Refuse();
    return groove;
}

// Writes a count and then fifteen bytes for each hit: two four-byte positions and seven single
// bytes. Two hits make 34 bytes here, or 38 in the chunk with the pattern index that Write puts in
// front.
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
        // The offset is signed and travels as two's complement: -3 is stored as 253, and the
        // reader's cast to int8_t makes it -3 again.
        archive.WriteByte(static_cast<uint8_t>(static_cast<int8_t>(e.offset)));
        archive.WriteByte(static_cast<uint8_t>(e.chance));
        archive.WriteByte(static_cast<uint8_t>(e.ratchet));
        archive.WriteByte(static_cast<uint8_t>(e.shape));
        archive.WriteByte(static_cast<uint8_t>(e.flamMs));
        archive.WriteByte(static_cast<uint8_t>(e.grace));
    }
}

// The pattern must already hold its lines, divisions and hits, because entries only point at
// existing beats.
void CSongExtension::ReadPatternHits(CArchiveReader& archive, CPattern& pattern)
{
    CSynchLock lock(pattern.GetLock());
    if (archive.GetRemaining() < 4)
        Refuse();
    const uint32_t count = archive.ReadUInt32();
    // Dividing avoids the overflow that multiplying a huge count could bring. With fifteen-byte
    // entries and 47 bytes left, a count of 3 passes and 4 is refused; the 2 spare bytes are
    // caught by ReadHitsChunk.
    if (archive.GetRemaining() / kHitEntryBytes < count)
        Refuse();

    // All lines are gathered once up front, so entries may name them in any order without walking
    // a tree again.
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
        // The line is tested first because the leaf test indexes with it.
        if (line >= leaves.size() || leaf >= leaves[line].size())
            Refuse();
        CBeat* beat = leaves[line][leaf];
        // The set holds beats already named, so a second entry for the same beat is refused
        // instead of overwriting the first.
        if (beat->GetHit() == 0 || !named.insert(beat).second)
            Refuse();
        found.emplace_back(beat, e);
    }
    for (const auto& [beat, expression] : found)
        beat->SetExpression(expression);
}
