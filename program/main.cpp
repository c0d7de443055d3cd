// busybar: a typing and mouse usage meter at the edge of the screen.
#include <cstdio>
#include <cstdlib>

#include "placement.h"
#include "settings.h"
#include "startup.h"
#include "usage.h"

int main(int /*argc*/, char** argv) {
    if (!ReadSettings(argv, settings, geometry, stderr)) {
        PrintUsage();
        std::exit(kExitBadCommandLine);
    }
    askedGeometry = geometry;
    PlaceWindow(geometry, settings.xStyleOffsets, stderr);
    std::exit(RunMeter());
}
