// SPDX-License-Identifier: MIT
#include "program_on_display.hpp"

#include "emulation.hpp"
#include "expected_picture.hpp"
#include "wine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

// Starts the program on a desktop, waits for its window, and judges its picture and how it ends.
// The desktop is shared by the tests of a suite, while the client and the process belong to one
// test and are dropped in TearDown(). The ways of starting meet in spawn(), which creates both;
// waiting then goes through eventually(), which needs the process, so a test must spawn before it
// waits. Wine, an emulator or a launcher changes the command that is run, not the way its window
// and picture are checked.
std::unique_ptr<xprobe::Desktop> ProgramOnDisplay::desktop_;

xprobe::EnvironmentChanges ProgramOnDisplay::programEnvironment(const std::string& displayName,
                                                                const xprobe::EnvironmentChanges& changes)
{
    xprobe::EnvironmentChanges environment{{"DISPLAY", displayName}};
    for (const auto& [name, value] : changes) {
        // The caller's changes are laid over DISPLAY, so an entry of the same name wins, even one
        // for DISPLAY itself.
        environment[name] = value;
    }
#ifdef HELLO_WORLD_SANITIZED
    // Mesa unloads its driver before LeakSanitizer reports at exit, which would
    // leave the driver's own leaks without a library name to suppress them by.
    // Preloading keeps it mapped; the runtime must then allow a library before it.
    const std::optional<std::string> preload = environment["LD_PRELOAD"];
    // A library that the caller preloads stays in front: "fault.so" becomes "fault.so:" followed
    // by the driver's path. With none, the driver stands alone.
    environment["LD_PRELOAD"] = (preload ? *preload + ":" : std::string{}) + HELLO_WORLD_MESA_DRIVER;
    const std::optional<std::string> asanOptions = environment["ASAN_OPTIONS"];
    const char* inherited = std::getenv("ASAN_OPTIONS");
    // Options given in the changes replace the inherited ones; those are read only when the
    // changes have none. Inherited "a=1" thus becomes "a=1:verify_asan_link_order=0".
    environment["ASAN_OPTIONS"] =
        asanOptions.value_or(inherited == nullptr ? "" : inherited) + ":verify_asan_link_order=0";
#endif
    return environment;
}

std::string ProgramOnDisplay::faultLibrary(const std::filesystem::path& builtHere)
{
    const char* crossBuilt = std::getenv("HELLO_WORLD_FAULT_LIBRARIES");
    return crossBuilt != nullptr && *crossBuilt != '\0' ? (crossBuilt / builtHere.filename()).string()
                                                        : builtHere.string();
}

xprobe::EnvironmentChanges ProgramOnDisplay::texelAllocationFailing()
{
    xprobe::EnvironmentChanges changes{{"LD_PRELOAD", faultLibrary(HELLO_WORLD_FAILING_TEXEL_ALLOCATION)}};
#ifdef HELLO_WORLD_SANITIZED
    // The program stops half-way through start-up on purpose, with the dynamic
    // linker's allocations passing through the fault library; leaks are
    // checked on the runs that end normally.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    // programEnvironment() uses this value in place of the inherited one, so the inherited options
    // have to be copied in here or they would be lost.
    changes["ASAN_OPTIONS"] = std::string{inherited == nullptr ? "" : inherited} + ":detect_leaks=0";
#endif
    return changes;
}

// The binary under test: the one just built, the Windows build's, or, for
// the packages' checks, the one that a package installed.
std::string ProgramOnDisplay::programUnderTest()
{
    // The order decides: a program named by this variable wins even when a Windows build is also
    // set.
    if (const char* installed = std::getenv("HELLO_WORLD_PROGRAM_UNDER_TEST")) {
        return installed;
    }
    if (const auto windows = xprobe::windowsBuildUnderTest()) {
        return (*windows / "hello-world.exe").string();
    }
    return HELLO_WORLD_PROGRAM;
}

// The arguments are the whole vector, the program's name first, so a test can choose a name that
// differs from the file that runs. Under an emulator the file to execute is the emulator, and the
// program moves into its command line.
std::pair<std::filesystem::path, std::vector<std::string>> ProgramOnDisplay::programCommand(
    const std::vector<std::string>& arguments)
{
    if (const auto emulator = xprobe::emulatorUnderTest()) {
        return {*emulator, xprobe::commandUnderEmulator(*emulator, programUnderTest(), arguments)};
    }
    return {programUnderTest(), arguments};
}

bool ProgramOnDisplay::runsUnderWine()
{
    return xprobe::windowsBuildUnderTest().has_value();
}

void ProgramOnDisplay::SetUp()
{
    // A Windows program waits, without using CPU of its own, while Wine's
    // server and desktop process start and work for it.
    if (const auto windows = xprobe::windowsBuildUnderTest()) {
        patience_ = xprobe::patienceUnderWine(*windows);
    }
    // A desktop whose window manager or server ended in an earlier case,
    // which that case reported, is started anew.
    if (!desktop_ || desktop_->kind() != desktopKind() || desktop_->ending()) {
        desktop_.reset();
        desktop_ = xprobe::Desktop::start(desktopKind());
    }
    // A desktop is ready by a mark its window manager sets; should it end
    // after setting it, every case would run on a bare X server.
    desktopLivedAtStart_ = !desktop_->ending();
    // The program waits on its X server and window manager, which may be
    // the ones the machine keeps busy.
    patience_ = patienceOn(*desktop_);
    if (!desktopLivedAtStart_) {
        FAIL() << "the desktop " << xprobe::nameOf(desktopKind())
               << " ended as the case began: " << desktop_->ending().value_or("");
    }
}

xprobe::Patience ProgramOnDisplay::patienceOn(const xprobe::Desktop& desktop) const
{
    xprobe::Patience onDesktop = patience_;
    if (onDesktop.helpers.empty()) {
        onDesktop.helpers = desktop.processEntry();
    }
    return onDesktop;
}

void ProgramOnDisplay::TearDownTestSuite()
{
    // desktop_ is static and would otherwise live on past the suite.
    desktop_.reset();
}

void ProgramOnDisplay::TearDown()
{
    // A failed test says how the program fared: a crash or a sanitizer's
    // report explains a missing picture better than the picture does.
    if (HasFailure() && program_) {
        const auto ending = program_->waitFor(std::chrono::milliseconds{0});
        std::cout << "The program " << (ending ? ending->describe() : std::string{"still runs"})
                  << "; its standard error:\n"
                  << program_->standardError() << "(end of standard error)\n"
                  << std::flush;
    }
    if (holdRelease_ >= 0) {
        ::close(holdRelease_);
        holdRelease_ = -1;
    }
    program_.reset();
    // The next test must not find this test's window while the server tears it down.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (client_ && client_->waitForWindow("Hello World", std::chrono::milliseconds{0}) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    client_.reset();
    // What a case proves on a desktop it proves only if the desktop lived
    // through it: a window manager that died meanwhile left a bare X server.
    if (desktop_ && desktopLivedAtStart_) {
        if (const auto ended = desktop_->ending()) {
            ADD_FAILURE() << "the desktop " << xprobe::nameOf(desktop_->kind()) << " ended during the case: " << *ended;
        }
    }
}

::testing::AssertionResult ProgramOnDisplay::start(const std::vector<std::string>& arguments,
                                                   const xprobe::EnvironmentChanges& environment)
{
    return startThrough({}, arguments, environment);
}

// Needs the desktop from SetUp(), and passes on streams_ as they stand, so a test that wants other
// streams sets them before this call.
void ProgramOnDisplay::spawn(const std::filesystem::path& executable,
                             const std::vector<std::string>& command,
                             const xprobe::EnvironmentChanges& environment)
{
    client_ = std::make_unique<xprobe::DesktopClient>(desktop_->displayName());
    program_ = std::make_unique<xprobe::ChildProcess>(
        executable, command, programEnvironment(desktop_->displayName(), environment), streams_);
}

void ProgramOnDisplay::adopt(xprobe::Window window)
{
    window_ = window;
    client_->moveOnScreen(window_);
}

::testing::AssertionResult ProgramOnDisplay::startThrough(const std::vector<std::string>& launcher,
                                                          const std::vector<std::string>& arguments,
                                                          const xprobe::EnvironmentChanges& environment)
{
    if (launcher.empty()) {
        spawnProgram(arguments, environment);
    } else {
        // The launcher comes first and the arguments follow, so their first entry is the program
        // that it runs: {"valgrind", "--tool=memcheck"} and {"hello-world"} give three words. This
        // path goes round programCommand(), so neither Wine nor an emulator is added.
        std::vector<std::string> command = launcher;
        command.insert(command.end(), arguments.begin(), arguments.end());
        spawn(launcher.front(), command, environment);
    }
    return windowShows();
}

::testing::AssertionResult ProgramOnDisplay::windowShows()
{
    const xprobe::WaitOutcome waited = waitForTheWindow();
    if (!waited) {
        return ::testing::AssertionFailure()
               << "no viewable window titled \"Hello World\" appeared (windows so titled: "
               << client_->describeWindowsTitled("Hello World") << "); the program "
               << (program_->running() ? "still runs (" + waited.account + ")"
                                       : program_->finish(patience_).describe())
               << ", standard error: \"" << program_->standardError() << "\"";
    }
    return ::testing::AssertionSuccess();
}

void ProgramOnDisplay::spawnAsTheStartMenuDoes(const std::filesystem::path& target,
                                               const std::vector<std::string>& arguments)
{
    const std::optional<std::filesystem::path> windows = xprobe::windowsBuildUnderTest();
    if (!windows) {
        // Calling this without a Windows build is a mistake in the test itself, so it throws and
        // does not report a failed start.
        throw std::logic_error("HELLO_WORLD_WINDOWS names no Windows build to start as the Start menu does");
    }
    const xprobe::WineLaunch wine = xprobe::launchAsTheStartMenuDoes(*windows, target, arguments);
    spawn(wine.command.front(), wine.command, wine.environment);
}

::testing::AssertionResult ProgramOnDisplay::startAsTheStartMenuDoes(const std::filesystem::path& target)
{
    spawnAsTheStartMenuDoes(target, {});
    return windowShows();
}

void ProgramOnDisplay::spawnProgram(const std::vector<std::string>& arguments,
                                    const xprobe::EnvironmentChanges& environment)
{
    if (const auto windows = xprobe::windowsBuildUnderTest()) {
        xprobe::WineLaunch wine = xprobe::launchUnderWine(*windows, programUnderTest(), arguments);
        for (const auto& [name, value] : environment) {
            // The test's changes go over Wine's, and programEnvironment() later lays the result
            // over DISPLAY, so on a clash the test wins.
            wine.environment[name] = value;
        }
        spawn(wine.command.front(), wine.command, wine.environment);
        return;
    }
    const auto [executable, command] = programCommand(arguments);
    spawn(executable, command, environment);
}

::testing::AssertionResult ProgramOnDisplay::startHeldBeforeItsFirstFrame()
{
    std::function<bool()> isHeld;
    if (const auto windows = xprobe::windowsBuildUnderTest()) {
        // The Windows program's twin says so on standard output and waits on
        // its standard input, a pipe whose other end release() writes to.
        std::array<int, 2> hold{};
        // Close-on-exec matters for the writing end: a copy of it in the child would keep the
        // child's input open after release() closed this one.
        if (::pipe2(hold.data(), O_CLOEXEC) != 0) {
            return ::testing::AssertionFailure() << "pipe2: " << std::strerror(errno);
        }
        streams_.input = xprobe::Stream::inherited(hold[0]);
        const xprobe::WineLaunch wine =
            xprobe::launchUnderWine(*windows, *windows / "program/held/hello-world.exe", {HELLO_WORLD_PROGRAM});
        spawn(wine.command.front(), wine.command, wine.environment);
        ::close(hold[0]);
        // The descriptor has just been closed here, so a later spawn must not be handed its number
        // again.
        streams_.input = {};
        holdRelease_ = hold[1];
        isHeld = [this] { return program_->standardOutput() == "held\n"; };
    } else {
        spawnProgram({HELLO_WORLD_PROGRAM}, {{"LD_PRELOAD", faultLibrary(HELLO_WORLD_HELD_BEFORE_EVENT_LOOP)}});
        // State 'T' is a process stopped by a signal, which the SIGCONT in release() sets going
        // again.
        isHeld = [this] { return xprobe::activityOf(program_->pid()).state == 'T'; };
    }
    ::testing::AssertionResult started = windowShows();
    if (!started) {
        return started;
    }
    // Its window shows before the program reaches the event loop, where it stops.
    const xprobe::WaitOutcome held = eventually(isHeld);
    if (!held) {
        return ::testing::AssertionFailure() << "the program did not stop before its event loop (" << held.account
                                             << ")";
    }
    return ::testing::AssertionSuccess();
}

void ProgramOnDisplay::release()
{
    // An open pipe tells the two kinds of hold apart: with one, the Windows twin is waiting for
    // input; without, the program was stopped and needs SIGCONT.
    if (holdRelease_ >= 0) {
        // The end of its input lets the Windows program go on.
        ::close(holdRelease_);
        holdRelease_ = -1;
    } else {
        ::kill(program_->pid(), SIGCONT);
    }
}

::testing::AssertionResult ProgramOnDisplay::startIconified()
{
    spawnProgram({HELLO_WORLD_PROGRAM, "-iconic"}, {});
    std::optional<xprobe::Window> found;
    // The program's end also stops the wait, so found, and not the wait's own result, decides what
    // follows.
    const xprobe::WaitOutcome waited = eventually([this, &found] {
        found = client_->iconifiedWindow("Hello World");
        return found.has_value() || !program_->running();
    });
    if (!found) {
        return ::testing::AssertionFailure()
               << "no iconified window titled \"Hello World\" (windows so titled: "
               << client_->describeWindowsTitled("Hello World") << "); the program "
               << (program_->running() ? "still runs (" + waited.account + ")" : program_->finish(patience_).describe());
    }
    // Set directly and not through adopt(), which would also move the window.
    window_ = *found;
    return ::testing::AssertionSuccess();
}

// Gives a plain bool because for some callers no window is the expected result. The program may
// have ended by then, and its ending and output can still be read from program().
bool ProgramOnDisplay::launch(const std::vector<std::string>& arguments)
{
    spawnProgram(arguments, {});
    return waitForTheWindow().met;
}

xprobe::WaitOutcome ProgramOnDisplay::waitForTheWindow()
{
    std::optional<xprobe::Window> found;
    xprobe::WaitOutcome waited = eventually([this, &found] {
        found = client_->waitForWindow("Hello World", std::chrono::milliseconds{0});
        return found.has_value() || !program_->running();
    });
    // The wait is also met when the program ends, so met is narrowed to whether a window was
    // found: a program that exits with status 1 before showing one turns it from true to false.
    waited.met = found.has_value();
    if (found) {
        adopt(*found);
    }
    return waited;
}

::testing::AssertionResult ProgramOnDisplay::showsThePicture(const std::string& moment)
{
    return showsThePicture(*client_, window_, *program_, patience_, moment);
}

::testing::AssertionResult ProgramOnDisplay::showsThePicture(xprobe::DesktopClient& client, xprobe::Window window,
                                                             xprobe::ChildProcess& program,
                                                             const xprobe::Patience& patience,
                                                             const std::string& moment)
{
    // A few probe pixels first, the whole window only once they are right:
    // while it waits, the test must leave the CPU to the program. A program
    // that has ended will show nothing more: no need to wait it out.
    const xprobe::WaitOutcome waited = xprobe::waitWhileActive(
        [&] {
            // The checks run from cheap to costly, and each one spares the next: an ended program
            // is not probed, and wrong probes save the full capture.
            return !program.running() || (probesShowTheExpectedPicture(client, window) &&
                                          compareWithExpected(client.capture(window)).matches());
        },
        program.pid(), patience);
    // The verdict rests on this new capture and not on how the wait ended, so a picture that came
    // right at the last moment still passes, and a failure has an image to save.
    const xprobe::Image picture = client.capture(window);
    const PictureComparison comparison = compareWithExpected(picture);
    if (comparison.matches()) {
        return ::testing::AssertionSuccess() << comparison.describe();
    }
    // The moment keeps pictures from one test apart: LeaveTheNormalRunUnchanged and "first-frame"
    // give "LeaveTheNormalRunUnchanged-first-frame".
    const std::string name =
        std::string{::testing::UnitTest::GetInstance()->current_test_info()->name()} + "-" + moment;
    return ::testing::AssertionFailure()
           << moment << ": " << comparison.describe() << "; "
           << (program.running() ? waited.account
                                 : "the program " + program.finish(patience).describe())
           << "; " << savePicturesForInspection(picture, name);
}

// Ties the wait to the activity of the current process, with the patience that SetUp() may have
// adapted to Wine. A spawn must have come first, as program_ is used unchecked.
xprobe::WaitOutcome ProgramOnDisplay::eventually(const std::function<bool()>& condition)
{
    return xprobe::waitWhileActive(condition, program_->pid(), patience_);
}

::testing::AssertionResult ProgramOnDisplay::endsQuietlyWithStatusZero()
{
    const xprobe::WaitOutcome waited = eventually([this] { return !program_->running(); });
    const auto ending = program_->waitFor(std::chrono::milliseconds{0});
    if (!ending) {
        return ::testing::AssertionFailure()
               << "the program still runs after the close request (" << waited.account << ")";
    }
    // Read only after the program has ended, so that nothing it writes on its way out is missed.
    const std::string output = program_->standardOutput();
    const std::string error = program_->standardError();
    if (!ending->exitedWith(0) || !output.empty() || !error.empty()) {
        return ::testing::AssertionFailure()
               << "the program " << ending->describe() << ", standard output \"" << output
               << "\", standard error \"" << error << "\"";
    }
    return ::testing::AssertionSuccess();
}
