// SPDX-License-Identifier: MIT
// A slow link of the benchmark's own between two ends on 127.0.0.1: what a
// client sends to its port reaches the target port, and the answers come
// back, each byte held for the link's delay and the two directions each
// carried no faster than its rate. It counts the bytes it has delivered
// each way. The queues are the link's; a sender is never held back, as no
// real link's window would fill in what the benchmark sends.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace bench {

struct Link {
    std::string name;
    // Each way.
    double delayMilliseconds = 0;
    // 0: as fast as the loopback carries it.
    double megabitsPerSecond = 0;
};

class LinkProxy {
public:
    // Listens on a free loopback port, and forwards each connection made to
    // it to targetPort. Throws std::runtime_error, saying why, if it cannot.
    LinkProxy(Link link, int targetPort);
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;
    LinkProxy(LinkProxy&&) = delete;
    LinkProxy& operator=(LinkProxy&&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // The bytes delivered so far, both ways together, since the link began.
    [[nodiscard]] long long bytesDelivered() const { return delivered_.load(); }

private:
    void run();

    Link link_;
    int targetPort_;
    int listening_ = -1;
    int port_ = 0;
    // Written to stop the link's thread.
    int stopWrite_ = -1;
    int stopRead_ = -1;
    std::atomic<long long> delivered_{0};
    std::thread thread_;
};

}  // namespace bench
