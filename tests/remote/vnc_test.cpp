// SPDX-License-Identifier: MIT
// The program on a machine's desktop seen from another through VNC: x11vnc
// serves the program's display on 127.0.0.1, a real VNC client (TigerVNC's
// viewer, on a virtual display of its own) shows it, with lossless
// encodings only. The picture at the client is the program's, pixel for
// pixel.

#include "expected_picture.hpp"
#include "loopback_port.hpp"
#include "program_on_display.hpp"
#include "virtual_display.hpp"

#include <iostream>
#include <string>

namespace {

// The part of the image that a window of this size at this position covers.
xprobe::Image cut(const xprobe::Image& image, xprobe::Position at, xprobe::Size size)
{
    xprobe::Image part{size.width, size.height};
    for (int row = 0; row < size.height; ++row) {
        for (int column = 0; column < size.width; ++column) {
            const int x = at.x + column;
            const int y = at.y + row;
            if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
                part.at(column, row) = image.at(x, y);
            }
        }
    }
    return part;
}

}  // namespace

class ThroughVnc : public ProgramOnDisplay {};

TEST_F(ThroughVnc, TheViewerShowsTheExactPicture)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("on-the-desktop"));
    const xprobe::Image atTheSource = client().capture(window());
    const xprobe::Position position = client().positionOnScreen(window());

    // The server and the viewer work for the picture the test waits for: their CPU counts.
    const std::string session = "HELLO_WORLD_VNC_SESSION=" + displayName();
    const xprobe::EnvironmentChanges marked{{"HELLO_WORLD_VNC_SESSION", displayName()}};
    const std::string port = std::to_string(xprobe::freeLoopbackPort());
    xprobe::ChildProcess server{"/usr/bin/x11vnc",
                                {"x11vnc", "-display", displayName(), "-localhost", "-noipv6", "-rfbport", port,
                                 "-nopw", "-forever", "-shared", "-desktop", "Hello World over VNC"},
                                marked};
    const xprobe::Patience vncPatience{.helpers = session};
    ASSERT_TRUE(xprobe::waitWhileActive(
        [&] { return !server.running() || server.standardOutput().find("PORT=" + port) != std::string::npos; },
        server.pid(), vncPatience))
        << "x11vnc did not come up";
    ASSERT_TRUE(server.running()) << "x11vnc " << server.finish().describe() << ": " << server.standardError();

    // The viewer's screen is larger than the served one, which it shows whole and unscaled.
    xprobe::VirtualDisplay viewerDisplay{1600, 1200};
    xprobe::EnvironmentChanges viewerEnvironment = marked;
    viewerEnvironment["DISPLAY"] = viewerDisplay.name();
    xprobe::ChildProcess viewer{"/usr/bin/xtigervncviewer",
                                {"xtigervncviewer", "-AutoSelect=0", "-PreferredEncoding=ZRLE", "-FullColor",
                                 "-NoJPEG", "127.0.0.1::" + port},
                                viewerEnvironment};
    xprobe::DesktopClient viewerClient{viewerDisplay.name()};
    std::optional<xprobe::Window> shown;
    const xprobe::WaitOutcome opened = xprobe::waitWhileActive(
        [&] {
            shown = viewerClient.waitForWindow("Hello World over VNC - TigerVNC", std::chrono::milliseconds{0});
            return shown.has_value() || !viewer.running();
        },
        viewer.pid(), vncPatience);
    if (!shown) {
        FAIL() << "no viewer window (" << opened.account << "); the viewer's error: " << viewer.standardError();
    }
    const xprobe::Window viewerWindow = *shown;

    xprobe::Image atTheClient;
    const xprobe::WaitOutcome arrived = xprobe::waitWhileActive(
        [&] {
            atTheClient = cut(viewerClient.capture(viewerWindow), position, client().size(window()));
            return atTheClient == atTheSource || !viewer.running();
        },
        viewer.pid(), vncPatience);
    const std::string screenshot = "ThroughVnc-at-the-viewer.png";
    xprobe::writePng(viewerClient.capture(viewerWindow), screenshot);
    std::cout << "The viewer's window: " << screenshot << "\n";
    EXPECT_TRUE(atTheClient == atTheSource)
        << "the viewer does not show the window's pixels (" << arrived.account << "): "
        << compareWithExpected(atTheClient).describe() << "; " << savePicturesForInspection(atTheClient, "ThroughVnc");
    const PictureComparison comparison = compareWithExpected(atTheClient);
    const PictureComparison sharpness = pixelsOutsideThePalette(atTheClient);
    EXPECT_TRUE(comparison.matches()) << comparison.describe();
    EXPECT_TRUE(sharpness.matches()) << sharpness.describe();
    std::cout << "At the viewer: " << comparison.describe() << "; sharpness: " << sharpness.describe() << "\n";
}
