/*
 * Holds one constant table that ties an effect class's stored name to its chooser position, a
 * factory and an exact type test. Loading goes from a name through FindByName to a record and on
 * to Create, while saving goes from a live effect to its record through FindByEffect. The lookups
 * hand out pointers into that static table, so callers must not free a record, and the pointers
 * stay valid for the whole run.
 */
#include "effects/CEffectClassList.h"

#include "effects/delay/CDelay.h"
#include "effects/delay/CSurround.h"
#include "effects/dynamics/CCompressor.h"
#include "effects/dynamics/CDistortion.h"
#include "effects/dynamics/CExpander.h"
#include "effects/dynamics/CGate.h"
#include "effects/dynamics/CQuieten.h"
#include "effects/filters/CBandFilter.h"
#include "effects/filters/CEQ.h"
#include "effects/filters/CFilter.h"
#include "effects/modulation/CChorus.h"
#include "effects/modulation/CFlanger.h"
#include "effects/modulation/CPhaser.h"
#include "effects/modulation/CTremolo.h"

#include <algorithm>
#include <cassert>
#include <typeinfo>

namespace
{
template <class T> std::unique_ptr<CEffect> CreateEffect()
{
    return std::make_unique<T>();
}

// typeid on a reference to a polymorphic object gives its dynamic type, so a class derived from T
// does not match. A dynamic_cast here would let the CEffect row, which is searched first, claim
// every effect.
template <class T> bool IsInstance(const CEffect& effect)
{
    return typeid(effect) == typeid(T);
}

template <class T> constexpr CEffectClassList::Record MakeRecord(const char* className, int menuPosition)
{
    return {className, menuPosition, &CreateEffect<T>, &IsInstance<T>};
}

constexpr int NotOffered = CEffectClassList::NotOffered;

// A row's place sets only the search order, since the chooser sorts by menuPosition. The name
// strings must stay as they are, or songs already saved with them no longer find their class.
constexpr CEffectClassList::Record Records[] = {
    MakeRecord<CEffect>("CEffect", NotOffered),
    MakeRecord<CDelay>("CDelay", 1),
    MakeRecord<CChorus>("CChorus", 2),
    MakeRecord<CFlanger>("CFlanger", 3),
    MakeRecord<CPhaser>("CPhaser", 4),
    MakeRecord<CTremolo>("CTremolo", 5),
    MakeRecord<CDistortion>("CDistortion", 6),
    MakeRecord<CEQ>("CEQ", 7),
    MakeRecord<CFilter>("CFilter", 8),
    MakeRecord<CBandFilter>("CBandFilter", 9),
    MakeRecord<CGate>("CGate", 10),
    MakeRecord<CCompressor>("CCompressor", 11),
    MakeRecord<CExpander>("CExpander", 12),
    MakeRecord<CQuieten>("CQuieten", NotOffered),
    MakeRecord<CSurround>("CSurround", NotOffered),
};
} // namespace

std::span<const CEffectClassList::Record> CEffectClassList::GetAllClasses() noexcept
{
    return Records;
}

const CEffectClassList::Record* CEffectClassList::FindByName(std::string_view className) noexcept
{
    // Class names in song files match exactly, case included, as the archive compares them.
    for (const Record& record : Records)
    {
        if (className == record.className)
            return &record;
    }
    return nullptr;
}

const CEffectClassList::Record* CEffectClassList::FindByEffect(const CEffect& effect) noexcept
{
    for (const Record& record : Records)
    {
        if (record.isInstance(effect))
            return &record;
    }
    return nullptr;
}

std::vector<const CEffectClassList::Record*> CEffectClassList::GetOfferedClasses()
{
    std::vector<const Record*> offered;
    for (const Record& record : Records)
    {
        if (record.menuPosition != NotOffered)
            offered.push_back(&record);
    }
    // std::sort keeps no order between equal positions, so the offered numbers must stay distinct.
    std::sort(offered.begin(), offered.end(),
              [](const Record* a, const Record* b) { return a->menuPosition < b->menuPosition; });
    return offered;
}

std::unique_ptr<CEffect> CEffectClassList::Create(const Record& record)
{
    assert(record.create != nullptr);
    return record.create();
}
