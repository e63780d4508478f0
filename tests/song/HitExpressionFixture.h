#pragma once

#include "song/HitExpression.h"

#include <cstdint>

// A hit expression with every property given, for tables of hits.
inline HitExpression MakeHitExpression(int32_t velocity, int32_t offset, int32_t chance, int32_t ratchet,
                                       HitExpression::RatchetShape shape, int32_t flamMs, int32_t grace)
{
    HitExpression e;
    e.velocity = velocity;
    e.offset = offset;
    e.chance = chance;
    e.ratchet = ratchet;
    e.shape = shape;
    e.flamMs = flamMs;
    e.grace = grace;
    return e;
}
