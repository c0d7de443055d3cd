// Drawing on the X window of a standard window: the table's drawable, fill and border entries.
#pragma once

#include "core/region.h"
#include "core/std_window.h"
#include "pm.h"

bool X11Drawable(const StdWindow& window);
bool FillX11Boxes(StdWindow* window, const Box* boxes, int count, LONG colour);
void PaintX11Border(StdWindow* window);
