#include "input/evdev/session_decision.h"

#include <cstdlib>  // for free

std::string OwnLoginSession(const LoginCalls& calls, const char* sessionVariable, uid_t uid) {
    char* own = nullptr;
    if (calls.pidGetSession(0, &own) >= 0 && own != nullptr) {
        std::string session(own);
        std::free(own);
        return session;
    }
    std::free(own);
    uid_t owner = 0;
    if (sessionVariable != nullptr && *sessionVariable != '\0' &&
        calls.sessionGetUid(sessionVariable, &owner) >= 0 && owner == uid) {
        return sessionVariable;
    }
    return {};
}

bool SessionInputCounts(const LoginCalls& calls, const std::string& session) {
    return session.empty() || calls.sessionIsActive(session.c_str()) != 0;
}
