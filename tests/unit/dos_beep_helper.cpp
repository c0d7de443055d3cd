// Plays the tones given as "hz ms" argument pairs with DosBeep, each result on a line.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "pm.h"

static bool ParseUlong(const char* text, ULONG* value) {
    const char* end = text + std::strlen(text);
    auto [at, error] = std::from_chars(text, end, *value);
    return error == std::errc() && at == end;
}

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) return 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        ULONG hz;
        ULONG ms;
        if (!ParseUlong(argv[i], &hz) || !ParseUlong(argv[i + 1], &ms)) return 2;
        std::printf("%u\n", static_cast<unsigned>(DosBeep(hz, ms)));
        std::fflush(stdout);
    }
    return 0;
}
