// SPDX-License-Identifier: MIT
#include "link_proxy.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("the benchmark's link: " + what + ": " + std::strerror(errno));
}

// Both users pass through here: the constructor gives port 0 to bind to a free port, and run()
// gives the target's port to connect.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// run() calls this on both ends of a connection, since one thread serves them all and a blocking
// read or send would stall the others.
void setNonBlocking(int socket)
{
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    // Without this the kernel could hold back small writes and add a wait of its own to the link's
    // delay.
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Bytes on their way one way, each piece with the moment it arrives.
struct Piece {
    std::vector<char> bytes;
    // How much of the piece is already sent; a partial send resumes at this offset.
    std::size_t written = 0;
    Clock::time_point due;
};

// The two descriptors are borrowed: Connection closes them.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Piece> inFlight;
    // When the link has sent everything taken so far.
    Clock::time_point lineFree{};
    // Nothing more will be read, though pieces in flight may still have to be delivered.
    bool sourceEnded = false;
    // Set once the source has ended and the queue is empty; the direction is then no longer
    // polled.
    bool ended = false;
};

struct Connection {
    Direction up;
    Direction down;
    // The down direction uses the same two sockets the other way round, so closing those of up
    // closes each once.
    ~Connection()
    {
        ::close(up.from);
        ::close(up.to);
    }
    Connection() = default;
    // A copy would close the same descriptors a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) = delete;
    Connection& operator=(Connection&&) = delete;
};

}  // namespace

// The socket listens and port_ is known before the thread starts, so clients may connect as soon
// as this returns. A throw here skips the destructor, so each failure path closes what was opened.
LinkProxy::LinkProxy(Link link, int targetPort) : link_{std::move(link)}, targetPort_{targetPort}
{
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening_ < 0) {
        fail("socket");
    }
    sockaddr_in address = loopback(0);
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 8) != 0) {
        ::close(listening_);
        fail("bind and listen on 127.0.0.1");
    }
    // Port 0 let the kernel choose, so the real port has to be read back.
    socklen_t length = sizeof address;
    ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::array<int, 2> stop{};
    if (::pipe2(stop.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listening_);
        fail("pipe2");
    }
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    thread_ = std::thread{[this] { run(); }};
}

LinkProxy::~LinkProxy()
{
    const char stop = 's';
    // A pipe's first byte always fits.
    const ssize_t told = ::write(stopWrite_, &stop, 1);
    static_cast<void>(told);
    // run() still uses these descriptors until it returns, so they are closed only after the join.
    thread_.join();
    ::close(stopWrite_);
    ::close(stopRead_);
    ::close(listening_);
}

void LinkProxy::run()
{
    std::list<Connection> connections;
    // Time the line is busy sending these bytes: at 8 Mbit/s, 4096 bytes take 32768 / 8000000 s,
    // about 4.1 ms. A rate of zero or less means no limit.
    const auto holdFor = [this](std::size_t bytes) {
        const double seconds =
            link_.megabitsPerSecond > 0 ? static_cast<double>(bytes) * 8 / (link_.megabitsPerSecond * 1e6) : 0;
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    const auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(link_.delayMilliseconds));
    // A few milliseconds of the link's rate at a time, so that its pace is smooth.
    const std::size_t pieceSize = link_.megabitsPerSecond > 0 ? 4096 : 65536;

    for (;;) {
        std::vector<pollfd> watched{{.fd = stopRead_, .events = POLLIN, .revents = 0},
                                    {.fd = listening_, .events = POLLIN, .revents = 0}};
        // Entry i belongs to watched[2 + 2 * i] (source) and the slot after it (destination). The
        // pointers hold because list nodes don't move when a connection is added.
        std::vector<Direction*> directions;
        Clock::time_point next = Clock::now() + std::chrono::milliseconds{100};
        const Clock::time_point now = Clock::now();
        for (Connection& connection : connections) {
            for (Direction* direction : {&connection.up, &connection.down}) {
                if (direction->ended) {
                    continue;
                }
                // A descriptor not watched is -1, which poll passes over.
                const bool due = !direction->inFlight.empty() && direction->inFlight.front().due <= now;
                // Looking at the front is enough: lineFree never goes back and the delay is
                // constant, so due times are in queue order.
                if (!direction->inFlight.empty() && !due) {
                    next = std::min(next, direction->inFlight.front().due);
                }
                watched.push_back({.fd = direction->sourceEnded ? -1 : direction->from, .events = POLLIN, .revents = 0});
                // Writability is asked for only when a piece is due; an idle socket is nearly
                // always writable and would wake the loop at once.
                watched.push_back({.fd = due ? direction->to : -1, .events = POLLOUT, .revents = 0});
                directions.push_back(direction);
            }
        }
        // The due time may have passed since it was compared, and ppoll rejects a negative
        // timeout.
        const auto wait = std::max(next - Clock::now(), Clock::duration::zero());
        const timespec timeout{
            .tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()),
            .tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count() %
                                         1000000000)};
        if (::ppoll(watched.data(), watched.size(), &timeout, nullptr) < 0 && errno != EINTR) {
            return;
        }
        // Returning destroys the list, which closes the sockets and drops whatever is still in
        // flight.
        if ((watched[0].revents & POLLIN) != 0) {
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in target = loopback(targetPort_);
                // The socket is still blocking here, so the result of connect is final; it becomes
                // non-blocking only afterwards.
                if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
                    ::close(client);
                    if (server >= 0) {
                        ::close(server);
                    }
                } else {
                    setNonBlocking(client);
                    setNonBlocking(server);
                    Connection& connection = connections.emplace_back();
                    connection.up.from = client;
                    connection.up.to = server;
                    connection.down.from = server;
                    connection.down.to = client;
                }
            }
        }
        for (std::size_t index = 0; index < directions.size(); ++index) {
            Direction& direction = *directions[index];
            const pollfd& source = watched[2 + 2 * index];
            // poll reports hang-ups and errors unasked; the read then returns 0 or fails, which
            // ends the source.
            if ((source.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !direction.sourceEnded) {
                std::vector<char> bytes(pieceSize);
                const ssize_t got = ::read(direction.from, bytes.data(), bytes.size());
                if (got > 0) {
                    bytes.resize(static_cast<std::size_t>(got));
                    const Clock::time_point arrived = Clock::now();
                    // A piece starts after the one before it has left the line. Two 4096-byte
                    // pieces read together at 8 Mbit/s with a 10 ms delay are due after about 14.1
                    // and 18.2 ms: the rate adds up, the delay doesn't.
                    direction.lineFree = std::max(direction.lineFree, arrived) + holdFor(bytes.size());
                    direction.inFlight.push_back({std::move(bytes), 0, direction.lineFree + delay});
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    direction.sourceEnded = true;
                }
            }
            const Clock::time_point moment = Clock::now();
            while (!direction.inFlight.empty() && direction.inFlight.front().due <= moment) {
                Piece& piece = direction.inFlight.front();
                const ssize_t put =
                    ::send(direction.to, piece.bytes.data() + piece.written, piece.bytes.size() - piece.written,
                           MSG_NOSIGNAL);
                if (put < 0) {
                    // With a full buffer the piece stays queued for a later pass. On other errors
                    // the destination is gone, so emptying the queue and ending the source lets
                    // the check below finish this direction.
                    if (errno != EAGAIN && errno != EINTR) {
                        direction.inFlight.clear();
                        direction.sourceEnded = true;
                    }
                    break;
                }
                delivered_ += put;
                piece.written += static_cast<std::size_t>(put);
                if (piece.written < piece.bytes.size()) {
                    break;
                }
                direction.inFlight.pop_front();
            }
            // Waiting for the queue to drain puts the end of stream behind the last byte. Only the
            // writing half is shut, so the opposite direction can go on.
            if (direction.sourceEnded && direction.inFlight.empty()) {
                ::shutdown(direction.to, SHUT_WR);
                direction.ended = true;
            }
        }
        // Done after the loop, because directions points into these connections.
        connections.remove_if([](const Connection& connection) { return connection.up.ended && connection.down.ended; });
    }
}

}  // namespace bench
