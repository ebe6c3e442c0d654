// SPDX-License-Identifier: MIT
#include "recorded_run.hpp"

#include "glut_arguments.hpp"
#include "wine.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <sstream>

#include <unistd.h>

// Runs the recording build of the program as a child process and supplies the call lines that
// tests compare with its log. runRecorded names a log file in the child's environment, waits for
// the child to end, then turns the log into one entry per line beside the ending and both output
// streams. The expected lists use the same line format, so a test can join them in the order the
// calls should come. When the Windows build is under test it is launched through Wine, and the
// program name, line end, paint count and window layer calls change to suit.
std::string expectedProgramName(const std::string& invokedPath)
{
    // Wine hands a Windows program its own path as entry 0: C:\...\hello-world.exe.
    return xprobe::windowsBuildUnderTest() ? "hello-world.exe"
                                           : std::string{hello_world::lastPathComponent(invokedPath)};
}

std::string expectedLineEnd()
{
    return xprobe::windowsBuildUnderTest() ? "\r\n" : "\n";
}

int paintsOfTheFirstFrame()
{
    return xprobe::windowsBuildUnderTest() ? 2 : 1;
}

RecordedRun runRecorded(const std::vector<std::string>& arguments,
                        const xprobe::EnvironmentChanges& environment)
{
    // mkstemp replaces the six X's in this string in place, so afterwards the same string names
    // the log for the child, for the reading below and for the removal.
    std::string logTemplate =
        (std::filesystem::temp_directory_path() / "hello-world-recording-XXXXXX").string();
    const int descriptor = ::mkstemp(logTemplate.data());
    if (descriptor >= 0) {
        ::close(descriptor);
    }

    xprobe::EnvironmentChanges changes = environment;
    changes["HELLO_WORLD_RECORDING"] = logTemplate;
    std::filesystem::path executable = HELLO_WORLD_RECORDED;
    std::vector<std::string> command = arguments;
    xprobe::Patience patience;
    if (const auto windows = xprobe::windowsBuildUnderTest()) {
        patience = xprobe::patienceUnderWine(*windows);
        xprobe::WineLaunch wine = xprobe::launchUnderWine(*windows, *windows / "program/recorded/hello-world.exe", arguments);
        executable = wine.command.front();
        command = std::move(wine.command);
        // merge leaves names that are already present alone, so the log path and the caller's own
        // variables win over Wine's value for the same name.
        changes.merge(wine.environment);
    }
    xprobe::ChildProcess child{executable, command, changes};

    RecordedRun run;
    run.ending = child.finish(patience);
    run.standardOutput = child.standardOutput();
    run.standardError = child.standardError();
    // Read only after finish has waited for the child's end. getline drops the newline, so entries
    // compare equal to the bare strings listed below.
    std::istringstream log{xprobe::readFile(logTemplate)};
    for (std::string line; std::getline(log, line);) {
        run.calls.push_back(line);
    }
    std::filesystem::remove(logTemplate);
    return run;
}

std::vector<std::string> expectedWindowLayerCalls()
{
    if (xprobe::windowsBuildUnderTest()) {
        return {};
    }
    const std::vector<std::string> findTheWindow{"glXGetCurrentDisplay -> null", "glXGetCurrentDrawable -> 0"};
    std::vector<std::string> calls;
    // The lookup finds no display, yet it is repeated for each of the three users, which makes six
    // lines natively.
    for (int layer = 0; layer < 3; ++layer) {
        calls.insert(calls.end(), findTheWindow.begin(), findTheWindow.end());
    }
    return calls;
}

std::vector<std::string> expectedCallsAfterTheFirstFrame()
{
    if (xprobe::windowsBuildUnderTest()) {
        return {};
    }
    return {"glXGetCurrentDisplay -> null", "glXGetCurrentDrawable -> 0"};
}

// The 64 bytes are 2 x 2 texels of four 4-byte floats. The upload lists those 16 values one texel
// to a row, and the buffer is freed only after glTexImage2D has read it.
std::vector<std::string> expectedTextureCalls()
{
    // GL_TEXTURE_2D 0x0de1; MIN_FILTER 0x2801, MAG_FILTER 0x2800, WRAP_S 0x2802,
    // WRAP_T 0x2803; NEAREST 0x2600, CLAMP 0x2900; RGBA 0x1908, FLOAT 0x1406.
    // Texels as binary32: 0.1 = 3dcccccd, 0.2 = 3e4ccccd, 0.3 = 3e99999a,
    // 0.8 = 3f4ccccd, 0.9 = 3f666666, 1.0 = 3f800000.
    return {
        "glTexParameteri 0x0de1 0x2801 0x2600",
        "glTexParameteri 0x0de1 0x2800 0x2600",
        "glTexParameteri 0x0de1 0x2802 0x2900",
        "glTexParameteri 0x0de1 0x2803 0x2900",
        "malloc 64 -> block 1",
        "glTexImage2D 0x0de1 0 0x1908 2 2 0 0x1908 0x1406 block 1:"
        " 0x3dcccccd 0x3e4ccccd 0x3f4ccccd 0x3f800000"
        " 0x3f800000 0x00000000 0x3f800000 0x3e4ccccd"
        " 0x3f800000 0x3e99999a 0x00000000 0x3f800000"
        " 0x3f666666 0x00000000 0x00000000 0x3f800000",
        "free block 1",
    };
}

// Eight pairs of texture coordinate and vertex stand between one glBegin and glEnd. The first four
// span 0 to 0.5 counter-clockwise; the last four span 0.7 to 0.8 clockwise with the same texture
// coordinates.
std::vector<std::string> expectedRepaintCalls()
{
    // 0.5 = 3f000000, 0.7 = 3f333333, 0.8 = 3f4ccccd, 1.0 = 3f800000.
    return {
        "glClear 0x4000",
        "glEnable 0x0de1",
        "glBegin 0x0007",
        "glTexCoord2f 0x00000000 0x3f800000",
        "glVertex3f 0x00000000 0x3f000000 0x00000000",
        "glTexCoord2f 0x00000000 0x00000000",
        "glVertex3f 0x00000000 0x00000000 0x00000000",
        "glTexCoord2f 0x3f800000 0x00000000",
        "glVertex3f 0x3f000000 0x00000000 0x00000000",
        "glTexCoord2f 0x3f800000 0x3f800000",
        "glVertex3f 0x3f000000 0x3f000000 0x00000000",
        "glTexCoord2f 0x00000000 0x3f800000",
        "glVertex3f 0x3f333333 0x3f4ccccd 0x00000000",
        "glTexCoord2f 0x00000000 0x00000000",
        "glVertex3f 0x3f4ccccd 0x3f4ccccd 0x00000000",
        "glTexCoord2f 0x3f800000 0x00000000",
        "glVertex3f 0x3f4ccccd 0x3f333333 0x00000000",
        "glTexCoord2f 0x3f800000 0x3f800000",
        "glVertex3f 0x3f333333 0x3f333333 0x00000000",
        "glEnd",
        "glFlush",
        "glDisable 0x0de1",
    };
}
