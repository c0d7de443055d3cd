// SVG drawings of pixels: runs of one colour, merged down the rows, as rectangles.
#include "svg_image.h"

#include <cstddef>
#include <cstdio>

namespace {

// A rectangle of one colour: its columns [left, right) and its first row; rows grows while the
// rows below repeat the run.
struct Run {
    int left;
    int right;
    uint32_t colour;
    int top;
    int rows;
};

}  // namespace

static std::string RectElement(const Run& run) {
    char element[128];
    std::snprintf(element, sizeof element,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06x\"/>\n", run.left,
                  run.top, run.right - run.left, run.rows, run.colour & 0xFFFFFFu);
    return element;
}

bool PixelsAsSvg(int size, const std::vector<uint32_t>& pixels, std::string* svg) {
    if (size < 1) return false;
    const size_t side = static_cast<size_t>(size);
    if (pixels.size() != side * side) return false;
    for (const uint32_t pixel : pixels) {
        const uint32_t alpha = pixel >> 24;
        if (alpha != 0 && alpha != 0xFF) return false;
    }

    char header[256];
    std::snprintf(header, sizeof header,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                  size, size, size, size);
    std::string text = header;
    std::vector<Run> open;  // the runs of the row above, still growing
    for (int row = 0; row <= size; ++row) {
        // This row's runs; the row past the last one has none, and closes every rectangle.
        std::vector<Run> runs;
        for (int column = 0; row < size && column < size;) {
            const uint32_t colour =
                pixels[static_cast<size_t>(row) * side + static_cast<size_t>(column)];
            int end = column + 1;
            while (end < size &&
                   pixels[static_cast<size_t>(row) * side + static_cast<size_t>(end)] == colour) {
                ++end;
            }
            if (colour >> 24 != 0) runs.push_back({column, end, colour, row, 1});
            column = end;
        }
        for (const Run& above : open) {
            bool continued = false;
            for (Run& run : runs) {
                if (run.left == above.left && run.right == above.right &&
                    run.colour == above.colour) {
                    run.top = above.top;
                    run.rows = above.rows + 1;
                    continued = true;
                }
            }
            if (!continued) text += RectElement(above);
        }
        open = std::move(runs);
    }
    text += "</svg>\n";
    *svg = std::move(text);
    return true;
}
