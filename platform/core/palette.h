// The colours a presentation space fills with, and the frame's border: one
// palette for every window system.
#pragma once

#include <cstdint>

#include "pm.h"

// A colour of the palette, in the order of the window systems' slots.
enum ColourSlot : int { kSlotBackground, kSlotRed, kSlotGreen, kSlotYellow, kSlotBorder, kSlots };

// Each slot's colour as 0xRRGGBB.
inline constexpr uint32_t kPaletteRgb[kSlots] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0xFFFF00, 0x000000};

// The slot of a platform colour index a fill may ask for; kSlots for any other.
constexpr ColourSlot PaletteSlot(LONG colour) {
    switch (colour) {
        case CLR_BACKGROUND:
            return kSlotBackground;
        case CLR_RED:
            return kSlotRed;
        case CLR_GREEN:
            return kSlotGreen;
        case CLR_YELLOW:
            return kSlotYellow;
        default:
            return kSlots;
    }
}
