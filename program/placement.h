// Turns the geometry's offsets into the window's screen position.
#pragma once

#include <cstdio>

#include "settings.h"

// The geometry as the command line gave it, its offsets still counted from their edges:
// kept so that the window can be placed again by the same offsets when the screen changes.
extern WindowGeometry askedGeometry;

// Queries the screen size, writes the two placement lines to `diagnostics` and
// rewrites window's offsets as the bottom-left corner in screen coordinates
// (origin bottom left, y upwards), clearing both from-far-edge flags.
void PlaceWindow(WindowGeometry& window, bool xStyleOffsets, FILE* diagnostics);
