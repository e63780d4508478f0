#pragma once

#include "effects/CEffect.h"

#include <memory>

class CArchiveReader;
class CArchiveWriter;

// An effect in a song file or preset: its class tag, then its parameter table (the table is the
// whole persistent state, so every class shares this one form).

// Writes the class tag of the effect's registered class and then its table.
void WriteEffect(CArchiveWriter& archive, const CEffect& effect);

// Creates an effect of the stored class through the effect class list and replaces its table by
// the stored one, whatever names, choices and (shorter) length it has, with every bound and value
// pulled inside the class's own ranges and rows past the class's own dropped; running state stays
// as the constructor left it. A class that is not an effect raises the archive's bad-class error. Returns
// null when the archive holds a null object in place of an effect.
std::unique_ptr<CEffect> ReadEffect(CArchiveReader& archive);

// The table alone, without a class tag.
void WriteEffectTable(CArchiveWriter& archive, const CEffect::ParameterTable& table);
CEffect::ParameterTable ReadEffectTable(CArchiveReader& archive);
