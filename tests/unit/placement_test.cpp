// Tests of window placement: offsets from either edge to screen coordinates.
#include "placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>  // for free
#include <string>

#include "fake_pm.h"

namespace {

WindowGeometry Geometry(int32_t width, int32_t height, int32_t xOffset, bool xFar, int32_t yOffset,
                        bool yFar) {
    WindowGeometry g;
    g.width = width;
    g.height = height;
    g.xOffset = xOffset;
    g.xFromFarEdge = xFar;
    g.yOffset = yOffset;
    g.yFromFarEdge = yFar;
    return g;
}

TEST(PlaceWindow, TableOfScreensGeometriesAndOffsetStyles) {
    const WindowGeometry defaults;
    const struct {
        LONG cx;
        LONG cy;
        WindowGeometry window;
        bool xStyle;
        int32_t x;
        int32_t y;
    } cases[] = {
        {1024, 768, defaults, false, 1014, 0},
        {1024, 768, defaults, true, 1014, 534},
        {1024, 768, Geometry(100, 50, 10, false, 20, false), false, 10, 20},
        {1024, 768, Geometry(100, 50, 10, false, 20, false), true, 10, 698},
        {1024, 768, Geometry(100, 50, 10, true, 20, true), false, 914, 698},
        {1024, 768, Geometry(100, 50, 10, true, 20, true), true, 914, 20},
        // Offsets beyond the screen are used unchanged.
        {1024, 768, Geometry(100, 50, 2000, true, 1000, false), false, -1076, 1000},
        {1024, 768, Geometry(100, 50, 2000, false, 1000, false), true, 2000, -282},
        {1920, 1080, defaults, false, 1910, 0},
        {1920, 1080, defaults, true, 1910, 846},
        {1920, 1080, Geometry(100, 50, 10, true, 20, true), false, 1810, 1010},
        {1920, 1080, Geometry(100, 50, 10, false, 20, false), true, 10, 1010},
        // No display to ask: the zero size is used as it comes.
        {0, 0, defaults, false, -10, 0},
        // Results beyond 32 bits saturate.
        {1024, 768, Geometry(10, 234, INT32_MIN, true, 0, false), false, INT32_MAX, 0},
        {1024, 768, Geometry(10, INT32_MAX, 0, false, INT32_MAX, true), false, 0, INT32_MIN},
        {1024, 768, Geometry(10, 50, 0, false, INT32_MAX, false), true, 0, -2147482929},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.cx) + "x" + std::to_string(c.cy) + ", offsets " +
                     (c.window.xFromFarEdge ? "-" : "+") + std::to_string(c.window.xOffset) +
                     (c.window.yFromFarEdge ? "-" : "+") + std::to_string(c.window.yOffset) +
                     (c.xStyle ? ", X style" : ""));
        fake::Reset();
        fake::results.screenWidth = c.cx;
        fake::results.screenHeight = c.cy;
        WindowGeometry window = c.window;
        char* buffer = nullptr;
        size_t size = 0;
        FILE* stream = open_memstream(&buffer, &size);

        PlaceWindow(window, c.xStyle, stream);
        // Only flushed text shows in the buffer before the stream is closed.
        const std::string written = size > 0 ? std::string(buffer, size) : std::string();
        std::fclose(stream);
        std::free(buffer);

        EXPECT_EQ(window.xOffset, c.x);
        EXPECT_EQ(window.yOffset, c.y);
        EXPECT_EQ(window.width, c.window.width);
        EXPECT_EQ(window.height, c.window.height);
        EXPECT_FALSE(window.xFromFarEdge);
        EXPECT_FALSE(window.yFromFarEdge);
        EXPECT_EQ(written, "Window size is " + std::to_string(c.cx) + " x " + std::to_string(c.cy) +
                               "\nWindow to be created at: " + std::to_string(c.x) + ", " +
                               std::to_string(c.y) + ", of size " + std::to_string(c.window.width) +
                               " x " + std::to_string(c.window.height) + "\n");
    }
}

}  // namespace
