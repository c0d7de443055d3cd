// The compositor's outputs: every one it offers is followed, and one of them,
// the current output, is where the windows go and what the screen-size query
// reports. When it goes away the next one that remains takes its place.
#pragma once

#include <wayland-client.h>  // for wl_registry, wl_output

#include <cstdint>

#include "xdg-output-unstable-v1-client-protocol.h"

// Binds a wl_output global the registry announced.
void WaylandOutputsAdd(wl_registry* registry, uint32_t name, uint32_t version);
// Forgets the output of a removed global; false when the name is no output's.
bool WaylandOutputsRemove(uint32_t name);
// Asks the logical size of every output that has not asked yet.
void WaylandOutputsFollowLogicalSizes(zxdg_output_manager_v1* manager);
void WaylandOutputsForget();

// The current output, nullptr when there is none; its global's name, 0 then.
wl_output* WaylandOutputsCurrent();
uint32_t WaylandOutputsCurrentName();
// True once the current output's size is known.
bool WaylandOutputsCurrentDescribed();
// Whether an output other than the current one is left.
bool WaylandOutputsAnother();
// Makes another output than the one named current, where there is one; false
// when none other is left.
bool WaylandOutputsMoveOff(uint32_t name);
// Counts every output that came or went, so that a window waiting for another
// output knows when to look again.
uint32_t WaylandOutputsGeneration();

// The current output's size in surface coordinates and its scale; 0 by 0 and
// 1 without an output.
int32_t WaylandOutputsWidth();
int32_t WaylandOutputsHeight();
int32_t WaylandOutputsScale();
