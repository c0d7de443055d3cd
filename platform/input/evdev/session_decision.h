// Whether input read from the kernel's devices counts: an open device goes on reading after the
// seat has switched to another session, another user's perhaps, so while this process's login
// session is not the active one on its seat nothing read counts. What logind says comes through
// sd-login's calls, handed in so that tests can stand in for them.
#pragma once

#include <sys/types.h>  // for pid_t, uid_t

#include <string>

// sd-login's calls used here, with their signatures.
struct LoginCalls {
    int (*pidGetSession)(pid_t pid, char** session);
    int (*sessionGetUid)(const char* session, uid_t* uid);
    int (*sessionIsActive)(const char* session);
};

// The login session whose state decides. First the one the kernel keeps this process in: its
// control group names it, and nothing inherited can make that wrong. Else the one that
// XDG_SESSION_ID (`sessionVariable`, nullptr when unset) names, which pam_systemd sets in the
// session and which programs started by the desktop outside the session's control group still
// carry, when logind knows it as a session of `uid`. Empty when there is neither: no logind, or
// a process outside every session.
std::string OwnLoginSession(const LoginCalls& calls, const char* sessionVariable, uid_t uid);

// False only while logind says the session is not the active one on its seat; true without a
// session or an answer, so that without logind everything counts.
bool SessionInputCounts(const LoginCalls& calls, const std::string& session);
