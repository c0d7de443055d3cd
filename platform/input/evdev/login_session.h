// This process's login session as the evdev source asks about it, through sd-login loaded at
// the first question.
#pragma once

// Whether input read now counts (see session_decision.h). The first call loads sd-login and
// finds the session, and lets the library go when there is none; later calls ask only whether
// the session is active, which sd-login answers from logind's small state file of the session.
bool LoginSessionCounts();

// Lets sd-login go; the next question starts again.
void ForgetLoginSession();
