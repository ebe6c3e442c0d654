// SPDX-License-Identifier: MIT
// The program run from another machine over SSH's X11 forwarding, as a
// person runs it: ssh -Y (or -X) to a real OpenSSH server, the program
// started there, its window on the person's own desktop (here a private
// Xvfb), the frames carried back through the tunnel. The server is the
// test's own on 127.0.0.1 (ssh_server.hpp).

#include "expected_picture.hpp"
#include "program_on_display.hpp"
#include "ssh_server.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <thread>

namespace {

// Debian's sshd runs where the test can give it namespaces of its own: as root.
bool mayRunAnSshServer()
{
    return ::geteuid() == 0;
}

std::string figures(const xprobe::SshServer& server)
{
    const auto bytes = server.bytesTransferred();
    return bytes ? "the tunnel carried " + std::to_string(bytes->second) + " bytes to the desktop and " +
                       std::to_string(bytes->first) + " from it"
                 : std::string{"ssh's log gives no byte count"};
}

}  // namespace

class OverSsh : public ProgramOnDisplay {
protected:
    void SetUp() override
    {
        if (!mayRunAnSshServer()) {
            GTEST_SKIP() << "the test's sshd needs mount and PID namespaces of its own, which only root may make";
        }
        ProgramOnDisplay::SetUp();
        server_ = std::make_unique<xprobe::SshServer>(HELLO_WORLD_OPENSSH_SERVER);
        server_->authorize(displayName());
        // The remote program and sshd work for the ssh client: their CPU is its own.
        patience_.helpers = server_->sessionEntry();
    }

    void TearDown() override
    {
        if (HasFailure() && server_) {
            std::cout << "ssh's log:\n";
            std::cout << server_->log() << "(end of ssh's log)\n";
            std::cout << "sshd's log:\n";
            std::cout << server_->serverLog() << "(end of sshd's log)\n";
        }
        ProgramOnDisplay::TearDown();
        server_.reset();
    }

    // Starts the program over ssh with these options and waits for its window.
    ::testing::AssertionResult startOverSsh(const std::vector<std::string>& options)
    {
        return startThrough(server_->command(options, {}), {HELLO_WORLD_PROGRAM}, server_->clientEnvironment());
    }

    std::unique_ptr<xprobe::SshServer> server_;
};

TEST_F(OverSsh, TrustedForwardingShowsThePictureResizesStaysIdleAndClosesWithStatusZero)
{
    ASSERT_TRUE(startOverSsh({"-Y"}));
    ASSERT_TRUE(showsThePicture("first-frame"));
    const std::string screenshot = "OverSsh-trusted-forwarding.png";
    xprobe::writePng(client().capture(window()), screenshot);
    std::cout << "The window as the desktop shows it: " << screenshot << "\n";

    for (const xprobe::Size size : {xprobe::Size{.width = 640, .height = 480}, xprobe::Size{.width = 123, .height = 457}}) {
        const std::string moment = std::to_string(size.width) + "x" + std::to_string(size.height);
        ASSERT_TRUE(desktop().resize(client(), window(), size, patience)) << moment;
        EXPECT_TRUE(showsThePicture(moment));
    }

    // A mark painted into the window stays as long as the program draws
    // nothing; neither the program nor the ssh client uses any CPU meanwhile.
    const std::optional<pid_t> remote = server_->remoteProcess(HELLO_WORLD_PROGRAM);
    if (!remote) {
        FAIL() << "no process of the program's in the SSH session";
    }
    client().paintMark(window());
    const xprobe::Image marked = client().capture(window());
    ASSERT_FALSE(compareWithExpected(marked).matches()) << "the mark did not show";
    const long programBefore = xprobe::cpuTicks(*remote);
    const long clientBefore = xprobe::cpuTicks(program().pid());
    std::this_thread::sleep_for(std::chrono::seconds{1});
    EXPECT_EQ(xprobe::cpuTicks(*remote) - programBefore, 0)
        << "clock ticks of CPU the program used in a second while nothing happened";
    EXPECT_EQ(xprobe::cpuTicks(program().pid()) - clientBefore, 0)
        << "clock ticks of CPU the ssh client used in a second while nothing happened";
    EXPECT_TRUE(client().capture(window()) == marked) << "the program repainted with no exposure";

    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

// What a start costs through the tunnel, plain and compressed (ssh -C): the
// first frame by the picture rule and the close, with the time to the first
// frame and the bytes that went through, said for people and deciding nothing.
class OverSshStarting : public OverSsh, public ::testing::WithParamInterface<bool> {};

TEST_P(OverSshStarting, ShowsTheFirstFrameAndClosesWithStatusZero)
{
    std::vector<std::string> options{"-Y"};
    if (GetParam()) {
        options.emplace_back("-C");
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(startOverSsh(options));
    ASSERT_TRUE(showsThePicture("first-frame"));
    const std::chrono::duration<double> firstFrame = std::chrono::steady_clock::now() - started;
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
    std::cout << (GetParam() ? "Compressed" : "Plain") << ": the first frame showed " << std::fixed
              << std::setprecision(2) << firstFrame.count() << " s after ssh started; " << figures(*server_) << "\n";
}

INSTANTIATE_TEST_SUITE_P(Tunnels, OverSshStarting, ::testing::Bool(),
                         [](const auto& info) { return std::string{info.param ? "Compressed" : "Plain"}; });

// Untrusted forwarding (ssh -X where ForwardX11Trusted is no, the default
// of OpenSSH itself and of many systems other than Debian): the X server
// hides GLX from an untrusted client, and GLUT says so and ends the program.
TEST_F(OverSsh, UntrustedForwardingEndsWithFreeglutsLineAndStatusOne)
{
    const std::vector<std::string> command =
        server_->command({"-X", "-o", "ForwardX11Trusted=no"}, {HELLO_WORLD_PROGRAM});
    xprobe::EnvironmentChanges environment = server_->clientEnvironment();
    environment["DISPLAY"] = displayName();
    xprobe::ChildProcess ssh{"/usr/bin/ssh", command, environment};
    const xprobe::Ending ending = ssh.finish(patience_);

    EXPECT_TRUE(ending.exitedWith(1)) << "ssh, with the program's status, " << ending.describe();
    EXPECT_THAT(ssh.standardError(),
                ::testing::MatchesRegex("freeglut \\(hello-world\\): OpenGL GLX extension not supported by display "
                                        "'localhost:[0-9]+\\.0'\n"));
    EXPECT_EQ(ssh.standardOutput(), "");
}
