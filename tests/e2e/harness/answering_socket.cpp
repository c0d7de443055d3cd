// A stand-in for a Wayland compositor that answers and goes away at once.
#include "answering_socket.h"

#include <sys/socket.h>  // for socket, bind, listen, accept, shutdown
#include <sys/un.h>      // for sockaddr_un
#include <unistd.h>      // for close, unlink

#include <cstring>  // for memcpy

bool OpenAnsweringSocket(AnsweringSocket* socket, const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return false;
    }
    socket->fd = fd;
    socket->path = path;
    socket->acceptor = std::thread([fd] {
        for (;;) {
            const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;  // the socket was shut down
            close(client);
        }
    });
    return true;
}

void CloseAnsweringSocket(AnsweringSocket* socket) {
    if (socket->fd < 0) return;
    shutdown(socket->fd, SHUT_RDWR);
    if (socket->acceptor.joinable()) socket->acceptor.join();
    close(socket->fd);
    unlink(socket->path.c_str());
    socket->fd = -1;
}
