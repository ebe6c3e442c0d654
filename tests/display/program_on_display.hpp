// SPDX-License-Identifier: MIT
// The real hello-world on a private desktop (Xvfb unless a test asks for
// another), and a desktop client to look at its window and act on it.
#pragma once

#include "child_process.hpp"
#include "desktop_client.hpp"
#include "desktop.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ProgramOnDisplay : public ::testing::Test {
public:
    // The executable to start and its argument vector, for the program under
    // test with these arguments (entry 0 included): the program itself, or the
    // emulator that runs another processor's build of it.
    static std::pair<std::filesystem::path, std::vector<std::string>> programCommand(
        const std::vector<std::string>& arguments);

protected:
    // How long a step that the X server or a window manager brings about may take.
    static constexpr std::chrono::seconds patience{15};

    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The desktop this test runs on; a desktop of that kind is started for it
    // unless the last test left one running.
    [[nodiscard]] virtual xprobe::DesktopKind desktopKind() const { return xprobe::DesktopKind::Xvfb; }
    static xprobe::Desktop& desktop() { return *desktop_; }
    static const std::string& displayName() { return desktop_->displayName(); }
    // The binary under test, and the environment it runs in on a display.
    static std::string programUnderTest();
    // Whether it is the Windows build's, which Wine starts.
    static bool runsUnderWine();
    static xprobe::EnvironmentChanges programEnvironment(const std::string& displayName,
                                                         const xprobe::EnvironmentChanges& changes = {});
    // Changes that make the program's texel allocation fail, as an exhausted heap would.
    static xprobe::EnvironmentChanges texelAllocationFailing();
    // A fault library built for the program under test's processor: the one
    // built here, or its namesake in HELLO_WORLD_FAULT_LIBRARIES for a cross build.
    static std::string faultLibrary(const std::filesystem::path& builtHere);

    // Starts the program with this argument vector (entry 0 included) and waits for its window.
    ::testing::AssertionResult start(const std::vector<std::string>& arguments = {HELLO_WORLD_PROGRAM},
                                     const xprobe::EnvironmentChanges& environment = {});
    // The same, through a launcher such as valgrind, whose own argument vector comes first.
    ::testing::AssertionResult startThrough(const std::vector<std::string>& launcher,
                                            const std::vector<std::string>& arguments,
                                            const xprobe::EnvironmentChanges& environment = {});
    // Starts the program and waits until its window shows or it ends by itself;
    // true when the window showed.
    bool launch(const std::vector<std::string>& arguments);
    // Under Wine: starts a program or a shortcut as the Start menu and
    // Explorer do (see xprobe::launchAsTheStartMenuDoes), and, for start...,
    // waits for its "Hello World" window.
    void spawnAsTheStartMenuDoes(const std::filesystem::path& target, const std::vector<std::string>& arguments);
    ::testing::AssertionResult startAsTheStartMenuDoes(const std::filesystem::path& target);
    // A slow start, made certain: starts the program and holds it as it enters
    // GLUT's event loop, its window mapped and placed by the window manager but
    // no frame drawn, until release(). The Linux program is held by a
    // preloaded library, the Windows program by a twin built for the tests
    // (tests/windows/held_before_event_loop_windows.cpp).
    ::testing::AssertionResult startHeldBeforeItsFirstFrame();
    void release();
    // Starts the program with GLUT's -iconic and waits until the window
    // manager keeps its window as an icon; the window is then the program's.
    ::testing::AssertionResult startIconified();

    // Waits until the window shows the expected picture; otherwise says where it
    // differs, how the program fared meanwhile, and saves both images as PNG files.
    ::testing::AssertionResult showsThePicture(const std::string& moment);
    // The same for any program's window, seen through any client.
    static ::testing::AssertionResult showsThePicture(xprobe::DesktopClient& client, xprobe::Window window,
                                                      xprobe::ChildProcess& program,
                                                      const xprobe::Patience& patience, const std::string& moment);

    // Waits until the condition holds, for as long as the program is worth
    // waiting for: while it keeps using the CPU, within a generous bound, but
    // no longer once it sits idle (see xprobe::Patience).
    xprobe::WaitOutcome eventually(const std::function<bool()>& condition);

    // After a close request: the process ends with status 0 and has written nothing.
    ::testing::AssertionResult endsQuietlyWithStatusZero();

    xprobe::DesktopClient& client() { return *client_; }
    xprobe::ChildProcess& program() { return *program_; }
    [[nodiscard]] xprobe::Window window() const { return window_; }

    // How long to wait on the program; slow launchers raise it.
    xprobe::Patience patience_;
    // The patience for a program on that desktop: as patience_, but counting
    // the desktop's own processes as its helpers, unless patience_ already
    // names others (Wine's).
    [[nodiscard]] xprobe::Patience patienceOn(const xprobe::Desktop& desktop) const;
    // Where the program's standard streams go; output and error are captured by default.
    xprobe::StandardStreams streams_;

private:
    // Connects the client and starts the command with the program's environment plus the changes.
    void spawn(const std::filesystem::path& executable, const std::vector<std::string>& command,
               const xprobe::EnvironmentChanges& environment);
    // Spawns the program under test with this argument vector, through Wine for the Windows build.
    void spawnProgram(const std::vector<std::string>& arguments, const xprobe::EnvironmentChanges& environment);
    // Waits while the program is worth waiting for until its window shows, and
    // adopts it; met only when the window showed.
    xprobe::WaitOutcome waitForTheWindow();
    // The same, as a test's verdict that says what became of the program.
    ::testing::AssertionResult windowShows();
    // Takes the found window as the program's, where X hands out its pixels.
    void adopt(xprobe::Window window);

    static std::unique_ptr<xprobe::Desktop> desktop_;
    // Whether the desktop's window manager and server ran as the case began.
    bool desktopLivedAtStart_ = false;
    std::unique_ptr<xprobe::DesktopClient> client_;
    std::unique_ptr<xprobe::ChildProcess> program_;
    xprobe::Window window_ = 0;
    // The writing end of a held Windows program's standard input.
    int holdRelease_ = -1;
};

// The same tests on every desktop that a case lists.
class ProgramOnDesktop : public ProgramOnDisplay, public ::testing::WithParamInterface<xprobe::DesktopKind> {
protected:
    [[nodiscard]] xprobe::DesktopKind desktopKind() const override { return GetParam(); }
};

// For INSTANTIATE_TEST_SUITE_P: names each case after its desktop.
struct DesktopName {
    std::string operator()(const ::testing::TestParamInfo<xprobe::DesktopKind>& info) const
    {
        return xprobe::nameOf(info.param);
    }
};
