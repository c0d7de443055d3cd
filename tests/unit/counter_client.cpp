// A process with busyhook loaded over the platform fake, for tests of the
// counter shared between processes. It prints "ready" once loaded, then runs
// one command per line from standard input and answers each with one line on
// standard output: the result, then " | " and each platform call it made.
//   init, kill, count, clear   the library's four functions
//   press N                    N key messages through the hook installed here
// The first argument, when given, is the anchor block this process reports.
#include <cstdio>
#include <cstdlib>  // for strtoul
#include <cstring>  // for strncmp
#include <string>

#include "busyhook.h"
#include "fake_pm.h"

// The client window that BusyBarInit is given.
static constexpr HWND kClient = 0x301;

static std::string Run(const char* command) {
    if (std::strcmp(command, "init") == 0) return std::to_string(BusyBarInit(kClient));
    if (std::strcmp(command, "kill") == 0) return std::to_string(BusyBarKill());
    if (std::strcmp(command, "count") == 0) return std::to_string(BusyBarGetCount());
    if (std::strcmp(command, "clear") == 0) {
        BusyBarClearCount();
        return "done";
    }
    if (std::strncmp(command, "press ", 6) == 0) {
        PFNINPUTHOOK hook = fake::InstalledHook();
        if (hook == nullptr) return "nohook";
        unsigned long presses = std::strtoul(command + 6, nullptr, 10);
        for (unsigned long i = 0; i < presses; ++i) {
            QMSG message{};
            message.msg = WM_CHAR;
            hook(fake::results.queryAnchorBlock, &message, 0);
        }
        return "done";
    }
    return "unknown";
}

int main(int argc, char** argv) {
    fake::Reset();
    if (argc > 1) fake::results.queryAnchorBlock = std::strtoul(argv[1], nullptr, 0);
    std::puts("ready");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        size_t callsBefore = fake::Calls().size();
        std::string answer = Run(line);
        for (size_t i = callsBefore; i < fake::Calls().size(); ++i) {
            answer += " | " + fake::Calls()[i];
        }
        std::puts(answer.c_str());
        std::fflush(stdout);
    }
    return 0;
}
