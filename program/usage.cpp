// The usage text, announced by three tones, for a rejected command line.
#include "usage.h"

#include <cstdio>

#include "pm.h"

static const char* const kUsageLines[] = {
    "BUSYBAR $Revision: 0.16 $ -- typing/mouse usage monitor\n",
    "Written by the busybar developers.\n",
    "\n",
    "Runtime options (all optional):\n",
    "  -h      meter grows horizontally   \\___ mutually exclusive\n",
    "  -v      meter grows vertically     /    (default vertical)\n",
    "  -m <n>  maximum meter value (default 180)\n",
    "  -n <n>  notify threshold (change to notify colour) (default 90)\n",
    "  -w <n>  warn threshold (change to warn colour) (default 150)\n",
    "  -u <n>  go UP this many units if busy during period (default 4)\n",
    "  -d <n>  go DOWN this many units if idle during period (default 12)\n",
    "  -c <s>  check every <s> seconds to see if busy/idle (default 4)\n\n",
    "  -b      beep when reaching top level, as an alert.\n",
    "Note: 0 < notify threshold < warn threshold < maximum meter value\n\n",
    "  -?      output this help and exit (catch by piping to less, more, etc)\n\n",
    "Size/Position is specified with a standard X Windowing System command line\n",
    "argument, of the form:\n",
    "  <width>x<height>{+-}<xoffset>{+-}yoffset\n",
    "Positive offsets relative to bottom, left, negative top, right (OS/2 style)\n",
    "  -x       positive relative to top, left negative to bottom, right (like X)\n",
};

void PrintUsage() {
    DosBeep(750, 75);
    DosBeep(0, 75);
    DosBeep(750, 75);
    for (const char* line : kUsageLines) std::fputs(line, stdout);
    std::fflush(stdout);
}
