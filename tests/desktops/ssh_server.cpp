// SPDX-License-Identifier: MIT
#include "ssh_server.hpp"

#include "loopback_port.hpp"
#include "wait.hpp"

#include <fstream>
#include <initializer_list>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace xprobe {
namespace {

// Where sshd starts looking for a free forwarded display: anywhere in the
// lower nine tenths of those it takes (10 to 999), by chance.
int firstForwardedDisplay()
{
    std::random_device seed;
    return std::uniform_int_distribution<int>{10, 900}(seed);
}

// A configuration file's text: each line, ended.
std::string lines(std::initializer_list<std::string> each)
{
    std::string text;
    for (const std::string& line : each) {
        text += line;
        text += '\n';
    }
    return text;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file{path};
    file << text;
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Runs a short tool to its end; throws, with what it said, should it fail.
void run(const std::vector<std::string>& command, const EnvironmentChanges& environment = {})
{
    ChildProcess tool{command.front(), command, environment};
    const Ending ending = tool.finish();
    if (!ending.exitedWith(0)) {
        throw std::runtime_error(command.front() + " " + ending.describe() + ": " + tool.standardError());
    }
}

// The key pair's public half, as known_hosts and authorized_keys take it: type and key.
std::string publicKey(const std::filesystem::path& privateKey)
{
    std::istringstream line{readFile(privateKey.string() + ".pub")};
    std::string type;
    std::string key;
    line >> type >> key;
    return type + " " + key;
}

}  // namespace

SshServer::SshServer(std::filesystem::path server)
    : server_{std::move(server)}, sessionEntry_{"HELLO_WORLD_SSH_SESSION=" + folder_.string()}
{
    if (!std::filesystem::exists(server_ / "usr/sbin/sshd")) {
        throw std::runtime_error("no sshd in " + server_.string() +
                                 ": ctest -L remote unpacks Debian's there first (tests/desktops/openssh_server.sh)");
    }
    for (const char* key : {"host_key", "client_key"}) {
        run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", key, "-f", (folder_ / key).string()});
    }
    writeFile(folder_ / "authorized_keys", publicKey(folder_ / "client_key") + "\n");
    std::filesystem::create_directory(folder_ / "home");
    // xauth, which sshd runs for the forwarded display's cookie, says so on
    // the session's error stream when it has to make the file.
    writeFile(folder_ / "home/.Xauthority", "");
    writeFile(folder_ / "client.Xauthority", "");
    // A port that another server takes between the look and the bind is
    // looked for again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOn(freeLoopbackPort())) {
            return;
        }
    }
    throw std::runtime_error("sshd found no free port: " + process_->standardError());
}

bool SshServer::startOn(int port)
{
    port_ = port;
    const std::string folder = folder_.string();
    // Debian 13's sshd (OpenSSH 10) runs each connection in helpers of its
    // own, which it finds where the package installs them unless told.
    std::string helpers;
    for (const auto& [option, name] : {std::pair{"SshdSessionPath", "sshd-session"}, std::pair{"SshdAuthPath", "sshd-auth"}}) {
        const std::filesystem::path helper = server_ / "usr/lib/openssh" / name;
        if (std::filesystem::exists(helper)) {
            helpers += std::string{option} + " " + helper.string() + "\n";
        }
    }
    const std::string portText = std::to_string(port);
    writeFile(folder_ / "sshd_config",
              lines({"ListenAddress 127.0.0.1:" + portText,
                     "AddressFamily inet",
                     "HostKey " + folder + "/host_key",
                     "AuthorizedKeysFile " + folder + "/authorized_keys",
                     "PidFile none",
                     "UsePAM no",
                     "PermitRootLogin prohibit-password",
                     "PasswordAuthentication no",
                     "KbdInteractiveAuthentication no",
                     "StrictModes no",
                     "UseDNS no",
                     "PermitUserRC no",
                     "PrintMotd no",
                     "X11Forwarding yes",
                     "X11UseLocalhost yes",
                     // sshd takes the first display from the offset up whose port
                     // (6000 + N, N below 1000) is free, and gives up when another
                     // server, starting a forwarding at the same moment, takes that
                     // port between its bind and its listen. The cases take turns
                     // (CMake's RESOURCE_LOCK), and each server starts from a
                     // display of its own choosing, for servers of other suites.
                     "X11DisplayOffset " + std::to_string(firstForwardedDisplay()),
                     // The session's home is the test's: nothing lands in root's.
                     "SetEnv HOME=" + folder + "/home XAUTHORITY=" + folder + "/home/.Xauthority " + sessionEntry_}) +
                  helpers);
    // The host is known by its alias, so that ssh knows it on any port, as
    // through the benchmark's link.
    writeFile(folder_ / "known_hosts", "hello-world-remote " + publicKey(folder_ / "host_key") + "\n");
    writeFile(folder_ / "ssh_config",
              lines({"Host hello-world-remote",
                     "  HostName 127.0.0.1",
                     "  Port " + portText,
                     "  User root",
                     "  IdentityFile " + folder + "/client_key",
                     "  IdentitiesOnly yes",
                     "  HostKeyAlias hello-world-remote",
                     "  UserKnownHostsFile " + folder + "/known_hosts",
                     "  GlobalKnownHostsFile /dev/null",
                     "  StrictHostKeyChecking yes",
                     "  UpdateHostKeys no",
                     "  BatchMode yes",
                     "  LogLevel VERBOSE"}));

    process_ = std::make_unique<ChildProcess>(
        "/usr/bin/unshare",
        std::vector<std::string>{"unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
                                 std::string{HELLO_WORLD_SSHD_SCRIPTS} + "/private_sshd.sh", server_.string(),
                                 folder},
        EnvironmentChanges{{"HELLO_WORLD_SSH_SESSION", folder}});
    const WaitOutcome listening = waitWhileActive(
        [this] {
            return !process_->running() ||
                   process_->standardError().find("Server listening on 127.0.0.1") != std::string::npos;
        },
        process_->pid(), Patience{.helpers = sessionEntry_});
    if (process_->running() && listening) {
        return true;
    }
    const std::string said = process_->standardError();
    if (said.find("Address already in use") != std::string::npos) {
        return false;
    }
    throw std::runtime_error("sshd did not come up (" +
                             (process_->running() ? listening.account : process_->finish().describe()) +
                             "): " + said);
}

std::vector<std::string> SshServer::command(const std::vector<std::string>& options,
                                            const std::vector<std::string>& remoteCommand) const
{
    std::vector<std::string> command{"/usr/bin/ssh", "-F", (folder_ / "ssh_config").string(), "-E", (folder_ / "ssh.log").string()};
    command.insert(command.end(), options.begin(), options.end());
    command.emplace_back("hello-world-remote");
    command.insert(command.end(), remoteCommand.begin(), remoteCommand.end());
    return command;
}

EnvironmentChanges SshServer::clientEnvironment() const
{
    return {{"XAUTHORITY", (folder_ / "client.Xauthority").string()}};
}

void SshServer::authorize(const std::string& displayName) const
{
    // The private X server checks no cookie; any will do, as long as ssh finds one.
    run({"/usr/bin/xauth", "-f", (folder_ / "client.Xauthority").string(), "add", displayName, "MIT-MAGIC-COOKIE-1",
         "0123456789abcdef0123456789abcdef"});
}

std::optional<pid_t> SshServer::remoteProcess(const std::filesystem::path& program) const
{
    const std::filesystem::path& wanted = program;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator{"/proc", failed}) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The executable's path reads differently from another mount
        // namespace, as the server's is: the file itself is compared.
        std::error_code gone;
        if (!std::filesystem::equivalent(entry.path() / "exe", wanted, gone) || gone) {
            continue;
        }
        const std::string environment = readFile(entry.path() / "environ");
        if (environment.find(sessionEntry_ + '\0') != std::string::npos) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return std::nullopt;
}

std::string SshServer::log() const
{
    std::error_code missing;
    return std::filesystem::exists(folder_ / "ssh.log", missing) ? readFile(folder_ / "ssh.log") : std::string{};
}

std::string SshServer::serverLog() const
{
    return process_ ? process_->standardError() : std::string{};
}

std::optional<std::pair<long long, long long>> SshServer::bytesTransferred() const
{
    std::smatch found;
    const std::string text = log();
    if (!std::regex_search(text, found, std::regex{"Transferred: sent ([0-9]+), received ([0-9]+) bytes"})) {
        return std::nullopt;
    }
    return std::pair{std::stoll(found[1].str()), std::stoll(found[2].str())};
}

}  // namespace xprobe
