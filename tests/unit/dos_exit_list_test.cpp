// DosExitList: routines run once at every catchable end of a helper process,
// and the process still ends the way it was ended.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <utility>  // for pair
#include <vector>

#include "dos_child.h"
#include "pm.h"

namespace {

const std::string kAdded = "add 0\nadd 0\nadd 0\n";
// A then B, each once although A was added twice; A's second "done" is refused.
std::string Routines(int termCode, const std::string& tag = "") {
    std::string code = std::to_string(termCode);
    return "A " + code + " 0" + tag + "\nA again 87" + tag + "\nB " + code + " 0" + tag + "\n";
}

struct EndingCase {
    std::string name;
    const char* mode;
    std::vector<int> signals;  // sent in order once the helper is ready
    std::vector<int> ignored;  // inherited as ignored
    std::string out;           // everything the helper writes
    std::string end;           // as DescribeStatus puts it
};

void PrintTo(const EndingCase& row, std::ostream* out) { *out << row.name; }

class DosExitListEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(DosExitListEnding, RunsRoutinesOnceAndEndsAsAsked) {
    const EndingCase& row = GetParam();
    DosChildRequest request;
    request.argv = {DOS_EXIT_HELPER, row.mode};
    request.ignoredSignals = row.ignored;
    DosChild child;
    ASSERT_TRUE(StartDosChild(request, &child));
    std::string before;
    if (!row.signals.empty()) {
        std::string line;
        while (ReadDosChildLine(&child, &line) && line != "ready") before += line + "\n";
        ASSERT_EQ(line, "ready") << before;
        before += "ready\n";
        for (int signo : row.signals) ASSERT_EQ(kill(child.pid, signo), 0);
    }
    DosChildEnd end = FinishDosChild(&child);
    EXPECT_EQ(before + end.out, row.out);
    EXPECT_EQ(DescribeStatus(end.status), row.end);
    EXPECT_EQ(end.err, "");
}

std::vector<EndingCase> EndingCases() {
    const std::string ready = kAdded + "ready\n";
    std::vector<EndingCase> cases = {
        {"Exit", "exit", {}, {}, kAdded + Routines(0), "exit 7"},
        {"ReturnFromMain", "return", {}, {}, kAdded + Routines(0), "exit 5"},
        // A signal while exit() runs the routines: no second run, and the
        // process then ends by that signal.
        {"SignalDuringExit",
         "raise-in-routine",
         {},
         {},
         "R 0\nR after raise\nB 0 0\n",
         "signal 15"},
        // Regression: a diagnostic written to a closed pipe ended the process by
        // SIGPIPE, and the routines never ran.
        {"WriteToClosedPipe", "broken-pipe", {}, {}, kAdded + "write 32\n" + Routines(0), "exit 7"},
    };
    const struct {
        std::string name;
        int signo;
        bool caughtEvenIfIgnored;  // as SIGINT and SIGQUIT, which a background job inherits ignored
    } signals[] = {
        {"Term", SIGTERM, true},    {"Int", SIGINT, true},        {"Hup", SIGHUP, false},
        {"Quit", SIGQUIT, true},    {"Usr1", SIGUSR1, false},     {"Usr2", SIGUSR2, false},
        {"Alrm", SIGALRM, false},   {"Vtalrm", SIGVTALRM, false}, {"Prof", SIGPROF, false},
        {"Io", SIGIO, false},       {"Pwr", SIGPWR, false},       {"Xcpu", SIGXCPU, false},
        {"Xfsz", SIGXFSZ, false},   {"Stkflt", SIGSTKFLT, false}, {"Rtmin", SIGRTMIN, false},
        {"Rtmax", SIGRTMAX, false},
    };
    for (const auto& [name, signo, caughtEvenIfIgnored] : signals) {
        std::string end = "signal " + std::to_string(signo);
        cases.push_back({"Sig" + name, "wait", {signo}, {}, ready + Routines(3), end});
        if (caughtEvenIfIgnored) {
            cases.push_back(
                {"Sig" + name + "Ignored", "wait", {signo}, {signo}, ready + Routines(3), end});
        } else {
            // Ignored as asked (as nohup asks for SIGHUP): it passes, and SIGTERM ends it.
            cases.push_back({"Sig" + name + "IgnoredStaysIgnored",
                             "wait",
                             {signo, SIGTERM},
                             {signo},
                             ready + Routines(3),
                             "signal 15"});
        }
        // The loop of a background process: SIGINT and SIGQUIT came in ignored.
        cases.push_back(
            {"Loop" + name, "loop", {signo}, {SIGINT, SIGQUIT}, ready + Routines(3, " loop"), end});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Helper, DosExitListEnding, testing::ValuesIn(EndingCases()),
                         [](const testing::TestParamInfo<EndingCase>& test) {
                             return test.param.name;
                         });

void Unused(ULONG) {}

TEST(DosExitList, TableHoldsEightRoutinesAndRunsThemInOrder) {
    DosChildRequest request;
    request.argv = {DOS_EXIT_HELPER, "full"};
    DosChild child;
    ASSERT_TRUE(StartDosChild(request, &child));
    DosChildEnd end = FinishDosChild(&child);
    std::string expected;
    for (int n = 0; n < 8; ++n) expected += "add " + std::to_string(n) + " 0\n";
    expected += "add 8 " + std::to_string(ERROR_NOT_ENOUGH_MEMORY) + "\n";
    for (int n = 0; n < 8; ++n) expected += "N " + std::to_string(n) + "\n";
    EXPECT_EQ(end.out, expected);
    EXPECT_EQ(DescribeStatus(end.status), "exit 0");
}

// Refused before anything is registered, so this process stays untouched.
TEST(DosExitList, RefusesBadRequests) {
    const struct {
        ULONG orderCode;
        PFNEXITLIST routine;
    } requests[] = {
        {EXLST_ADD, nullptr},
        {EXLST_EXIT, nullptr},
        {0, Unused},
        {2, Unused},
        // Saying "done" outside exit processing.
        {EXLST_EXIT, Unused},
    };
    for (const auto& request : requests) {
        EXPECT_EQ(DosExitList(request.orderCode, request.routine), ERROR_INVALID_PARAMETER)
            << "order code " << request.orderCode;
    }
}

}  // namespace
