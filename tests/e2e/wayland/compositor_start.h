// What the compositor files share to start a compositor as the test user and wait for it: the
// deadlines, waiting on a condition while a process runs, sockets, a session bus of the
// session's own and the X socket directory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compositor_session.h"

inline constexpr Millis kStartTimeout{20'000};
inline constexpr Millis kCommandTimeout{10'000};

// Looks at `ready` every few milliseconds until it holds, `alive` fails or the time is up.
bool WaitUntil(const std::function<bool()>& ready, const std::function<bool()>& alive,
               Millis timeout);

bool IsSocket(const std::string& path);

// Whether the child has not ended yet.
bool Running(Child* child);

// Starts a session bus for the user at $XDG_RUNTIME_DIR/bus and waits for its socket.
bool StartSessionBus(CompositorSession* session);

// Starts the compositor (its output to the log) and waits until `ready` holds.
bool StartCompositor(CompositorSession* session, const std::vector<std::string>& argv,
                     const std::vector<std::string>& env, const std::function<bool()>& ready);

// Xwayland's socket directory, which the private /tmp lacks: one that mutter would make is not
// open to all, and mutter gives up on it.
bool MakeXSocketDirectory();

// Runs dbus-send on the session bus with these arguments; its output in *out.
bool SessionBusSend(const CompositorSession& session, const std::vector<std::string>& args,
                    std::string* out = nullptr);
