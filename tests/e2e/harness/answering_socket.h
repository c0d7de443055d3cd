// A stand-in for a Wayland compositor that answers and goes away at once: a Unix socket that
// takes every connection and closes it. A program whose WAYLAND_DISPLAY names it runs on a
// Wayland session as far as the input hook is concerned (its compositor answers), and shows its
// window on X11 (nothing is offered there).
#pragma once

#include <string>
#include <thread>

struct AnsweringSocket {
    int fd = -1;
    std::string path;
    std::thread acceptor;  // takes and closes every connection until the socket is closed
};

// Listens at `path`; false when it cannot.
bool OpenAnsweringSocket(AnsweringSocket* socket, const std::string& path);

// Stops taking connections and removes the socket.
void CloseAnsweringSocket(AnsweringSocket* socket);
