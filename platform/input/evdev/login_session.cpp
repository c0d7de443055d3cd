#include "input/evdev/login_session.h"

#include <systemd/sd-login.h>  // for the sd-login signatures
#include <unistd.h>            // for getuid

#include <cstdlib>  // for getenv
#include <string>
#include <type_traits>  // for std::is_same_v

#include "input/evdev/session_decision.h"
#include "input/systemd_library.h"

static_assert(
    std::is_same_v<decltype(LoginCalls::pidGetSession), decltype(&sd_pid_get_session)> &&
        std::is_same_v<decltype(LoginCalls::sessionGetUid), decltype(&sd_session_get_uid)> &&
        std::is_same_v<decltype(LoginCalls::sessionIsActive), decltype(&sd_session_is_active)>,
    "the calls are declared as sd-login declares them");

struct LoginSession {
    bool looked = false;      // the session was looked for
    void* library = nullptr;  // libsystemd, while there is a session to ask about
    LoginCalls calls{};
    std::string session;  // empty: everything counts
};

static LoginSession login;

static bool LoadSdLogin() {
    login.library = LoadSystemd();
    return login.library != nullptr &&
           FindSystemdCall(login.library, "sd_pid_get_session", &login.calls.pidGetSession) &&
           FindSystemdCall(login.library, "sd_session_get_uid", &login.calls.sessionGetUid) &&
           FindSystemdCall(login.library, "sd_session_is_active", &login.calls.sessionIsActive);
}

bool LoginSessionCounts() {
    if (!login.looked) {
        login.looked = true;
        if (LoadSdLogin()) {
            login.session = OwnLoginSession(login.calls, std::getenv("XDG_SESSION_ID"), getuid());
        }
        if (login.session.empty()) {
            // Nothing to ask later: everything counts, and the library goes.
            UnloadSystemd(login.library);
            login.library = nullptr;
        }
    }
    return SessionInputCounts(login.calls, login.session);
}

void ForgetLoginSession() {
    UnloadSystemd(login.library);
    login = LoginSession{};
}
