// SPDX-License-Identifier: MIT
// A real OpenSSH server of a test's own on 127.0.0.1, and the ssh command
// that reaches it: Debian's sshd, unpacked but not installed
// (openssh_server.sh), with its configuration, host and client keys and
// known hosts in a private folder, run in namespaces of its own
// (private_sshd.sh). Nothing of the machine's SSH set-up is read or changed,
// and the server, its connections and every session they run end with this
// object, however the test ends.
#pragma once

#include "child_process.hpp"
#include "private_directory.hpp"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xprobe {

class SshServer {
public:
    // Starts sshd from the unpacked package in server on a free loopback port.
    // Throws std::runtime_error, with the server's own words, should it not come up.
    explicit SshServer(std::filesystem::path server);

    // The ssh command line that runs the remote command there as root: ssh,
    // its options, the host, the command. ssh's own messages and its account
    // of the bytes it moved go to log() (-E, LogLevel VERBOSE); the remote
    // command's output and error come out of ssh's.
    [[nodiscard]] std::vector<std::string> command(const std::vector<std::string>& options,
                                                   const std::vector<std::string>& remoteCommand) const;
    // The loopback port the server listens on; command's -p another port
    // reaches it through whatever forwards that port to this one.
    [[nodiscard]] int port() const { return port_; }
    // What the ssh client needs in its environment beside DISPLAY: its X
    // authority, holding a cookie for the display it forwards (made by
    // authorize), as a desktop session's does.
    [[nodiscard]] EnvironmentChanges clientEnvironment() const;
    void authorize(const std::string& displayName) const;
    // The environment entry that the server and every session it runs carry,
    // by which a wait counts their CPU as the ssh client's (Patience::helpers).
    [[nodiscard]] const std::string& sessionEntry() const { return sessionEntry_; }
    // The remote process running this program, once one runs.
    [[nodiscard]] std::optional<pid_t> remoteProcess(const std::filesystem::path& program) const;
    [[nodiscard]] std::string log() const;
    // What sshd has said on its error stream (-e).
    [[nodiscard]] std::string serverLog() const;
    // The bytes ssh says it sent and received, from its log once it has ended;
    // nullopt where the log does not say.
    [[nodiscard]] std::optional<std::pair<long long, long long>> bytesTransferred() const;

private:
    bool startOn(int port);

    PrivateDirectory folder_{"ssh"};
    std::filesystem::path server_;
    std::string sessionEntry_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

}  // namespace xprobe
