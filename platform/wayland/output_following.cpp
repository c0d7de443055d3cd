/*
 * Works out in one pass whether a surface is taken down, moved to another output, left waiting or
 * made again. It keeps no state: the stranding it returns has to come back in the next call's
 * surface.
 */
#include "wayland/output_following.h"

OutputStep OutputFollowingStep(const SurfaceOnOutputs& surface, const OutputsNow& outputs) {
    OutputStep step{false, 0, surface.stranding, false};
    bool made = surface.made;
    if (surface.closed) {
        step.hide = true;
        made = false;
        if (surface.output == outputs.current) {
            if (outputs.another) {
                step.moveOff = surface.output;
            } else {
                step.stranding = Stranding{true, surface.output, outputs.generation};
            }
        }
    }
    if (made && surface.output != outputs.current) {
        step.hide = true;
        made = false;
    }
    if (step.stranding.stranded) {
        // A surface stranded just above has this generation too, so it returns with only hide set.
        if (step.stranding.at == outputs.generation) return step;
        // Another output came or went: the one that closed the surface is the last choice.
        if (step.stranding.on == outputs.current && outputs.another) {
            step.moveOff = step.stranding.on;
        }
        step.stranding = Stranding{};
    }
    step.show = !made;
    return step;
}
