// Whether input read from the kernel's devices counts, by what logind says of this process's
// session: sd-login's calls stood in for by a table.
#include "input/evdev/session_decision.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>  // for malloc
#include <cstring>  // for strcpy
#include <string>

namespace {

constexpr uid_t kUs = 1000;
constexpr uid_t kOther = 1001;

// What the stood-in sd-login answers.
struct Login {
    int pidResult;           // sd_pid_get_session's result
    const char* pidSession;  // the session it names when it finds one
    int uidResult;           // sd_session_get_uid's result
    uid_t owner;             // the owner it gives
    int activeResult;        // sd_session_is_active's result
};

Login login;
std::string asked;  // the calls made, in order

int PidGetSession(pid_t pid, char** session) {
    asked += "pid(" + std::to_string(pid) + ") ";
    if (login.pidResult < 0) return login.pidResult;
    *session = static_cast<char*>(std::malloc(std::strlen(login.pidSession) + 1));
    std::strcpy(*session, login.pidSession);
    return login.pidResult;
}

int SessionGetUid(const char* session, uid_t* uid) {
    asked += std::string("uid(") + session + ") ";
    if (login.uidResult >= 0) *uid = login.owner;
    return login.uidResult;
}

int SessionIsActive(const char* session) {
    asked += std::string("active(") + session + ") ";
    return login.activeResult;
}

constexpr LoginCalls kCalls = {PidGetSession, SessionGetUid, SessionIsActive};

struct Case {
    const char* name;
    Login login;
    const char* sessionVariable;  // XDG_SESSION_ID; nullptr when unset
    const char* session;          // the session chosen
    bool counts;
    const char* asked;
};

const Case kCases[] = {
    // The kernel's answer (the process's control group) comes first.
    {"OwnSessionActive", {0, "3", 0, kUs, 1}, nullptr, "3", true, "pid(0) active(3) "},
    {"OwnSessionInactive", {0, "3", 0, kUs, 0}, nullptr, "3", false, "pid(0) active(3) "},
    {"OwnSessionBeforeTheVariable", {0, "3", 0, kUs, 0}, "5", "3", false, "pid(0) active(3) "},
    // Started outside the session's control group: the variable, when it is ours.
    {"VariableOfOurs", {-ENODATA, nullptr, 0, kUs, 0}, "5", "5", false, "pid(0) uid(5) active(5) "},
    {"VariableOfOursActive",
     {-ENODATA, nullptr, 0, kUs, 1},
     "5",
     "5",
     true,
     "pid(0) uid(5) active(5) "},
    {"VariableOfAnotherUser", {-ENODATA, nullptr, 0, kOther, 0}, "5", "", true, "pid(0) uid(5) "},
    {"VariableLogindDoesNotKnow",
     {-ENODATA, nullptr, -ENXIO, kUs, 0},
     "5",
     "",
     true,
     "pid(0) uid(5) "},
    {"VariableEmpty", {-ENODATA, nullptr, 0, kUs, 0}, "", "", true, "pid(0) "},
    // No logind, or no session at all: everything counts, as without this check.
    {"NoSession", {-ENODATA, nullptr, -ENXIO, kUs, -ENXIO}, nullptr, "", true, "pid(0) "},
    {"SessionGoneFromLogind", {0, "3", 0, kUs, -ENXIO}, nullptr, "3", true, "pid(0) active(3) "},
};

class SessionDecision : public testing::TestWithParam<Case> {};

TEST_P(SessionDecision, CountsUnlessLogindSaysTheSessionIsInactive) {
    const Case& c = GetParam();
    login = c.login;
    asked.clear();
    const std::string session = OwnLoginSession(kCalls, c.sessionVariable, kUs);
    EXPECT_EQ(session, c.session);
    EXPECT_EQ(SessionInputCounts(kCalls, session), c.counts);
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionDecision, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
