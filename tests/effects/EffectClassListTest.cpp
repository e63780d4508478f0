/*
 * Checks the list of effect classes by looking records up, creating effects from them and
 * comparing the results with tables written out by hand. A stored class name leads to a record,
 * the record creates an effect, and the effect must lead back to the same record. Further tests
 * cover lookups that must fail, the order of the menu and the values a new effect starts with.
 * Tests that create effects from records fill the oscillator tables first.
 */
#include "effects/CEffectClassList.h"
#include "effects/OscillatorTables.h"
#include "effects/filters/CFilter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(EffectClassList, FindsEveryClassByItsStoredName)
{
    InitOscillatorTables();
    const struct
    {
        const char* className;
        const char* displayName;
        int menuPosition;
        int parameterCount;
    } expected[] = {
        {"CEffect", "Effect Base Class", CEffectClassList::NotOffered, 0},
        {"CDelay", "Delay", 1, 7},
        {"CChorus", "Chorus", 2, 7},
        {"CFlanger", "Flanger", 3, 8},
        {"CPhaser", "Phaser", 4, 7},
        {"CTremolo", "Tremolo", 5, 5},
        {"CDistortion", "Distortion", 6, 2},
        {"CEQ", "EQ", 7, 6},
        {"CFilter", "Filter (low/high)", 8, 5},
        {"CBandFilter", "Filter (band-pass)", 9, 3},
        {"CGate", "Gate", 10, 5},
        {"CCompressor", "Compressor", 11, 5},
        {"CExpander", "Expander", 12, 5},
        {"CQuieten", "Quieten", CEffectClassList::NotOffered, 1},
        {"CSurround", "Surround (invert R)", CEffectClassList::NotOffered, 1},
    };
    // The loop below would miss a class that has been added to the list but has no row here, so
    // the sizes are compared too.
    EXPECT_EQ(CEffectClassList::GetAllClasses().size(), std::size(expected));
    for (const auto& row : expected)
    {
        SCOPED_TRACE(row.className);
        const CEffectClassList::Record* record = CEffectClassList::FindByName(row.className);
        // An assertion, because the record is dereferenced next; a failure ends the whole test and
        // leaves later rows unchecked.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->menuPosition, row.menuPosition);
        std::unique_ptr<CEffect> effect = CEffectClassList::Create(*record);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetName(), row.displayName);
        EXPECT_EQ(effect->GetParameterCount(), row.parameterCount);
        // Writing a song file goes the other way, from the object to its class name.
        EXPECT_EQ(CEffectClassList::FindByEffect(*effect), record);
    }
}

TEST(EffectClassList, RejectsUnknownNames)
{
    // The match must be exact: "cdelay" differs in case, "CDelayX" and "CDelayLine" merely begin
    // with a listed name, and "Delay" is a display name.
    for (const char* name : {"", "cdelay", "CDelayX", "Delay", "CObject", "CDelayLine"})
        EXPECT_EQ(CEffectClassList::FindByName(name), nullptr) << '"' << name << '"';
}

TEST(EffectClassList, FindByEffectWantsTheExactClass)
{
    // CFilter is listed, so a lookup that accepted derived objects, as dynamic_cast does, would
    // wrongly return its record here.
    class CUnregistered : public CFilter
    {
    };
    CUnregistered effect;
    EXPECT_EQ(CEffectClassList::FindByEffect(effect), nullptr);
}

TEST(EffectClassList, OffersTwelveClassesInMenuOrder)
{
    InitOscillatorTables();
    std::vector<std::string> names;
    for (const CEffectClassList::Record* record : CEffectClassList::GetOfferedClasses())
        names.push_back(CEffectClassList::Create(*record)->GetName());
    // These are the rows with menu positions 1 to 12 in the first test; the three marked
    // NotOffered must be absent. Comparing whole vectors checks both membership and order.
    const std::vector<std::string> expected = {"Delay",
                                               "Chorus",
                                               "Flanger",
                                               "Phaser",
                                               "Tremolo",
                                               "Distortion",
                                               "EQ",
                                               "Filter (low/high)",
                                               "Filter (band-pass)",
                                               "Gate",
                                               "Compressor",
                                               "Expander"};
    EXPECT_EQ(names, expected);
}

TEST(EffectClassList, NewEffectsHaveEveryValueAtItsMinimum)
{
    InitOscillatorTables();
    // Goes through the classes not offered in the menu as well. CEffect has no parameters, so the
    // inner loop does not run for it.
    for (const CEffectClassList::Record& record : CEffectClassList::GetAllClasses())
    {
        SCOPED_TRACE(record.className);
        std::unique_ptr<CEffect> effect = CEffectClassList::Create(record);
        for (int i = 0; i < effect->GetParameterCount(); ++i)
        {
            int32_t minimum = 0, maximum = 0;
            effect->GetParameterRange(i, minimum, maximum);
            EXPECT_EQ(effect->GetValue(i), minimum) << effect->GetParameterName(i);
            EXPECT_LE(minimum, maximum) << effect->GetParameterName(i);
            // A choice parameter's value is the index of a choice.
            if (effect->GetChoiceCount(i) > 0)
            {
                EXPECT_EQ(minimum, 0) << effect->GetParameterName(i);
                // Indexes start at 0, so three choices require a maximum of 2.
                EXPECT_EQ(maximum, effect->GetChoiceCount(i) - 1) << effect->GetParameterName(i);
            }
        }
    }
}
