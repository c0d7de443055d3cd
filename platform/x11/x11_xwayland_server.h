// Whether the X server is a Wayland compositor's Xwayland.
#pragma once

// Asks the server (a few round trips); false when it cannot tell.
bool ServerIsXwayland();
