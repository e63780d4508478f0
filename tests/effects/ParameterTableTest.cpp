/*
 * Checks the parameter tables of eight effect classes against tables written out by hand. Each
 * class is looked up by name in CEffectClassList and created from the record found, so the lookup,
 * the creation and the table are tested along one path. One loop serves all the rows, so covering
 * another class takes only another row.
 */
#include "EffectTestBlocks.h"
#include "effects/CEffectClassList.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct ExpectedClass
{
    const char* className;
    CEffect::ParameterTable table;
};
} // namespace

// Song files store these tables and the audio screen shows them, so every name, range and
// choice text is part of the file format.
TEST(ParameterTables, FilterAndDynamicsClassesBuildTheirExactTables)
{
    // CFilter and CEQ share these choice texts, so an edit here changes what is expected of both.
    const std::vector<std::string> channels = {"Mono, ignore R", "Stereo"};
    const ExpectedClass expected[] = {
        {"CFilter",
         {Row("L Freq.", 0, 256), Row("R Freq.", 0, 256), Row("Effect mix", 0, 256),
          Row("Channels", 0, 1, channels), Row("Filter type", 0, 1, {"Low-pass", "High-pass"})}},
        {"CBandFilter", {Row("Min freq.", 0, 256), Row("Max freq", 0, 256), Row("Effect mix", 0, 256)}},
        {"CEQ",
         {Row("L. Centre", 0, 256), Row("L. Tone", 0, 256), Row("R. Centre", 0, 256), Row("R. Tone", 0, 256),
          Row("Effect mix", 0, 256), Row("Channels", 0, 1, channels)}},
        {"CCompressor",
         {Row("Lower level", 0, 16536), Row("Upper level", 0, 16536), Row("Vol. at max", 0, 65536),
          Row("Fade speed", 1, 256), Row("Effect mix", 0, 256)}},
        {"CExpander",
         {Row("Lower level", 0, 16536), Row("Upper level", 0, 16536), Row("Vol. at low", 0, 524288),
          Row("Fade speed", 1, 256), Row("Effect mix", 0, 256)}},
        {"CGate",
         {Row("Open level", 0, 16536), Row("Close level", 0, 16536), Row("In speed", 1, 8192),
          Row("Out speed", 1, 8192), Row("Effect mix", 0, 256)}},
        {"CDistortion", {Row("Distort", 256, 5000), Row("Quieten", 0, 256)}},
        {"CQuieten", {Row("Effect mix", 0, 256)}},
    };
    for (const auto& row : expected)
    {
        SCOPED_TRACE(row.className);
        const CEffectClassList::Record* record = CEffectClassList::FindByName(row.className);
        // The record is dereferenced next, so a missing class ends the test here and the later
        // rows go unchecked; a differing table only records a failure and the loop goes on.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(CEffectClassList::Create(*record)->GetTable(), row.table);
    }
}
