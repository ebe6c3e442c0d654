// SPDX-License-Identifier: MIT
#include "loopback_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace xprobe {

int freeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        throw std::runtime_error(std::string{"socket: "} + std::strerror(errno));
    }
    // Zeroed, so sin_port stays 0, which has bind pick a free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The sockets API takes every address family through sockaddr.
    auto* generic = reinterpret_cast<sockaddr*>(&address);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    if (::bind(probe, generic, sizeof address) != 0 || ::getsockname(probe, generic, &length) != 0) {
        // Read before close, which may overwrite errno.
        const std::string why = std::strerror(errno);
        ::close(probe);
        throw std::runtime_error("no free port on 127.0.0.1: " + why);
    }
    ::close(probe);
    // Network byte order: unconverted, 40000 (0x9C40) would read as 16540 on a little-endian
    // machine.
    return ntohs(address.sin_port);
}

}  // namespace xprobe
