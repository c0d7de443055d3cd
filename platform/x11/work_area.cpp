// The part of a monitor that windows may use.
#include "x11/work_area.h"

#include <algorithm>

namespace {

// A half-open interval on one axis, in 64 bits so that no sum of 32-bit values overflows.
struct Span {
    int64_t start;
    int64_t end;
};

bool Meet(Span a, Span b) { return a.start < b.end && b.start < a.end; }

// What two spans share; empty (start not below end) when they do not meet.
Span Overlap(Span a, Span b) { return Span{std::max(a.start, b.start), std::min(a.end, b.end)}; }

// The columns and the rows a box covers.
Span AcrossOf(RootBox box) { return Span{box.x, int64_t{box.x} + box.width}; }
Span DownOf(RootBox box) { return Span{box.y, int64_t{box.y} + box.height}; }

// The rows or columns from first to last, both included, that a strut edge covers.
Span Covered(uint32_t first, uint32_t last) { return Span{first, int64_t{last} + 1}; }

// The monitor's edges, narrowed by one strut.
void Narrow(const Strut& strut, int64_t rootWidth, int64_t rootHeight, Span* across, Span* down) {
    const Span columns = *across;
    const Span rows = *down;
    const int64_t leftEdge = strut.left;
    const int64_t rightEdge = rootWidth - strut.right;
    const int64_t topEdge = strut.top;
    const int64_t bottomEdge = rootHeight - strut.bottom;
    if (strut.left != 0 && Meet(Covered(strut.leftStartY, strut.leftEndY), rows) &&
        leftEdge > columns.start && leftEdge < columns.end) {
        across->start = std::max(across->start, leftEdge);
    }
    if (strut.right != 0 && Meet(Covered(strut.rightStartY, strut.rightEndY), rows) &&
        rightEdge > columns.start && rightEdge < columns.end) {
        across->end = std::min(across->end, rightEdge);
    }
    if (strut.top != 0 && Meet(Covered(strut.topStartX, strut.topEndX), columns) &&
        topEdge > rows.start && topEdge < rows.end) {
        down->start = std::max(down->start, topEdge);
    }
    if (strut.bottom != 0 && Meet(Covered(strut.bottomStartX, strut.bottomEndX), columns) &&
        bottomEdge > rows.start && bottomEdge < rows.end) {
        down->end = std::min(down->end, bottomEdge);
    }
}

RootBox BoxOf(Span across, Span down) {
    return RootBox{static_cast<int32_t>(across.start), static_cast<int32_t>(down.start),
                   static_cast<int32_t>(across.end - across.start),
                   static_cast<int32_t>(down.end - down.start)};
}

}  // namespace

RootBox WorkArea(RootBox monitor, int32_t rootWidth, int32_t rootHeight,
                 std::span<const Strut> struts, const RootBox* workArea) {
    const Span across = AcrossOf(monitor);
    const Span down = DownOf(monitor);
    if (!struts.empty()) {
        // Each strut is measured against the whole monitor, so the order of the panels does
        // not matter; the narrowest edges win.
        Span keptAcross = across;
        Span keptDown = down;
        for (const Strut& strut : struts) {
            Span strutAcross = across;
            Span strutDown = down;
            Narrow(strut, rootWidth, rootHeight, &strutAcross, &strutDown);
            keptAcross = Overlap(keptAcross, strutAcross);
            keptDown = Overlap(keptDown, strutDown);
        }
        if (keptAcross.start < keptAcross.end && keptDown.start < keptDown.end) {
            return BoxOf(keptAcross, keptDown);
        }
        return monitor;
    }
    if (workArea == nullptr) return monitor;
    const Span areaAcross = AcrossOf(*workArea);
    const Span areaDown = DownOf(*workArea);
    if (!Meet(across, areaAcross) || !Meet(down, areaDown)) return monitor;
    return BoxOf(Overlap(across, areaAcross), Overlap(down, areaDown));
}
