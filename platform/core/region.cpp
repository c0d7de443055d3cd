#include "core/region.h"

#include <algorithm>

static bool Contains(const Box& outer, const Box& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

bool RegionBoxEmpty(const Box& box) { return box.x0 >= box.x1 || box.y0 >= box.y1; }

Box RegionBoxIntersection(const Box& a, const Box& b) {
    return Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
               std::min(a.y1, b.y1)};
}

Box RegionBounds(const Region& region) {
    if (region.count == 0) return Box{0, 0, 0, 0};
    Box bounds = region.boxes[0];
    for (int i = 1; i < region.count; ++i) {
        const Box& box = region.boxes[i];
        bounds = Box{std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0),
                     std::max(bounds.x1, box.x1), std::max(bounds.y1, box.y1)};
    }
    return bounds;
}

bool RegionEmpty(const Region& region) { return region.count == 0; }

void AddToRegion(Region& region, Box box) {
    if (RegionBoxEmpty(box)) return;
    for (int i = 0; i < region.count; ++i) {
        if (Contains(region.boxes[i], box)) return;
    }
    int kept = 0;
    for (int i = 0; i < region.count; ++i) {
        if (!Contains(box, region.boxes[i])) region.boxes[kept++] = region.boxes[i];
    }
    region.count = kept;
    if (region.count == kMaxBoxes) {
        const Box bounds = RegionBounds(region);
        region.boxes[0] = Box{std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0),
                              std::max(bounds.x1, box.x1), std::max(bounds.y1, box.y1)};
        region.count = 1;
        return;
    }
    region.boxes[region.count++] = box;
}
