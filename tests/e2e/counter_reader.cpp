// Reads the shared activity count from a process that installs no hook: prints BusyBarGetCount()
// in decimal and, with --clear, clears the count afterwards.
#include <cstdio>
#include <cstring>

#include "busyhook.h"

int main(int argc, char** argv) {
    bool clear = argc == 2 && std::strcmp(argv[1], "--clear") == 0;
    if (argc > 2 || (argc == 2 && !clear)) {
        std::fputs("usage: counter_reader [--clear]\n", stderr);
        return 2;
    }
    std::printf("%lu\n", static_cast<unsigned long>(BusyBarGetCount()));
    std::fflush(stdout);
    if (clear) BusyBarClearCount();
    return 0;
}
