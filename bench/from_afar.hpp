// SPDX-License-Identifier: MIT
// The program and its references run from afar, as a person runs them from
// another machine: ssh -Y to a private sshd on 127.0.0.1, through the
// benchmark's own slow link (link_proxy.hpp), each subject started there and
// its window shown on a private Xvfb, which stands for the person's desktop.
#pragma once

#include "link_proxy.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// A link as the table names it: its delay and rate, with ssh's compression
// or without.
struct AfarLink {
    // Short, for the command line: "50ms-2M-C".
    std::string id;
    Link link;
    bool compressed = false;
};

// Links the table measures: none; 10 ms with 100 Mbit/s; 50 ms with 10
// Mbit/s; 50 ms with 2 Mbit/s; each plain, then with -C.
const std::vector<AfarLink>& afarLinks();

// Whether the link is none at all: no delay, no cap.
inline bool withoutLink(const Link& link)
{
    return link.delayMilliseconds == 0 && link.megabitsPerSecond == 0;
}

struct AfarFigures {
    // From the ssh command's start until the desktop shows the whole picture.
    double firstFrameMs = 0;
    // The bytes the link carried both ways until then, and until ssh ended.
    double bytesToFirstFrame = 0;
    double bytesToClose = 0;
    // From the window manager's delete request, sent once the first frame
    // shows, until ssh ends with the subject.
    double closeMs = 0;
    // From that request until the window has gone from the desktop.
    double windowGoneMs = 0;
};

class FromAfar {
public:
    // The desktop, and sshd from Debian's package unpacked into
    // opensshServer (tests/desktops/openssh_server.sh). Throws
    // std::runtime_error, saying why, should either not start.
    explicit FromAfar(const std::filesystem::path& opensshServer);
    ~FromAfar();
    FromAfar(const FromAfar&) = delete;
    FromAfar& operator=(const FromAfar&) = delete;
    FromAfar(FromAfar&&) = delete;
    FromAfar& operator=(FromAfar&&) = delete;

    // One run of the subject over the link, with ssh's compression or
    // without. A screenshot of the window as the first frame shows goes to
    // firstFramePng, unless empty, with the window placed in the screen's
    // corner by -geometry. Throws std::runtime_error when the subject
    // shows no correct frame or does not end with status 0 on the request.
    AfarFigures measure(const std::filesystem::path& subject, const Link& link, bool compressed,
                        const std::filesystem::path& firstFramePng = {});

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace bench
