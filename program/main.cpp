// busybar: a typing and mouse usage meter at the edge of the screen.
#include <cstdio>
#include <cstdlib>

#include "placement.h"
#include "settings.h"
#include "startup.h"

int main(int /*argc*/, char** argv) {
    if (!ReadArguments(argv, settings, geometry, stderr)) {
        PrintUsage();
        std::exit(EXIT_BAD_COMMAND_LINE);
    }
    askedGeometry = geometry;
    PlaceWindow(geometry, settings.xStyleOffsets, stderr);
    std::exit(RunMeter());
}
