// What a shown window's layer surface does about the outputs after a dispatch:
// a surface closed by the compositor, or on an output that is not the current
// one any more, is made again on the current output; one closed on the only
// output waits until an output comes or goes. A pure function, so that unit
// tests can take it without a compositor; wayland_window.cpp does the steps.
#pragma once

#include <cstdint>

// A surface closed on the only output waits for another.
struct Stranding {
    bool stranded = false;
    uint32_t on = 0;  // the global name of the output that closed it
    uint32_t at = 0;  // the outputs' generation when it closed it
};

// The surface as the dispatch left it.
struct SurfaceOnOutputs {
    bool made;        // it has a wl_surface
    bool closed;      // the compositor took it away (only a made surface is closed)
    uint32_t output;  // the global name of the output it is on
    Stranding stranding;
};

// The outputs as the dispatch left them.
struct OutputsNow {
    uint32_t current;     // the current output's global name, 0 for none
    uint32_t generation;  // counts every output that came or went
    bool another;         // an output other than the current one is left
};

// What to do, in this order: take the surface down; make another output than
// moveOff current (0: none); keep the stranding; make the surface again on the
// current output, once that one is described.
struct OutputStep {
    bool hide;
    uint32_t moveOff;
    Stranding stranding;
    bool show;
};

OutputStep OutputFollowingStep(const SurfaceOnOutputs& surface, const OutputsNow& outputs);
