#pragma once

#include "toolkit/GraphicColour.h"

// The plain colours the drawing tests paint with and look for.
inline constexpr GraphicColour kBlack = 0x000000;
inline constexpr GraphicColour kWhite = 0xFFFFFF;
