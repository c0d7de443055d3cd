// Turns the geometry's offsets into the window's place on the screen.
#include "placement.h"

#include "pm.h"

WindowGeometry askedGeometry;

// An offset counted from the far edge, measured to the window's far side.
// Formed in 64 bits and saturated to 32, so only values near the ends of the
// range differ from plain 32-bit arithmetic, and none overflows.
static int32_t FromFarEdge(LONG screen, int32_t offset, int32_t size) {
    return SaturateToLong(int64_t{screen} - offset - size);
}

void PlaceWindow(WindowGeometry& window, bool xStyleOffsets, FILE* diagnostics) {
    const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    std::fprintf(diagnostics, "Window size is %ld x %ld\n", static_cast<long>(cx),
                 static_cast<long>(cy));
    std::fflush(diagnostics);

    if (window.xFromFarEdge) window.xOffset = FromFarEdge(cx, window.xOffset, window.width);
    // In the default style a minus y offset counts from the top; in the X
    // style a plus one does.
    if (window.yFromFarEdge != xStyleOffsets) {
        window.yOffset = FromFarEdge(cy, window.yOffset, window.height);
    }
    window.xFromFarEdge = false;
    window.yFromFarEdge = false;

    std::fprintf(diagnostics, "Window to be created at: %ld, %ld, of size %ld x %ld\n",
                 static_cast<long>(window.xOffset), static_cast<long>(window.yOffset),
                 static_cast<long>(window.width), static_cast<long>(window.height));
    std::fflush(diagnostics);
}
