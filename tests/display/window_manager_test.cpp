// Under a real window manager: openbox frames the window, and its own close
// request ends the program as cleanly as the close button would.

#include "program_on_display.hpp"

#include <chrono>
#include <thread>

class UnderOpenbox : public ProgramOnDisplay {
protected:
    void SetUp() override
    {
        // A window manager's first start on a new machine builds caches.
        patience_ = std::chrono::seconds{60};
        windowManager_ = std::make_unique<xprobe::ChildProcess>(
            "/usr/bin/openbox", std::vector<std::string>{"openbox", "--sm-disable"},
            xprobe::EnvironmentChanges{{"DISPLAY", displayName()}});
        xprobe::DesktopClient watcher{displayName()};
        // Openbox names its theme on the root window once it has loaded it, the
        // last step before it manages windows.
        const auto ready = [&watcher] {
            return watcher.hasWindowManager() && watcher.rootHasProperty("_OB_THEME");
        };
        const auto deadline = std::chrono::steady_clock::now() + patience_;
        while (!ready() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds{20});
        }
        ASSERT_TRUE(ready()) << "openbox did not come up";
    }

    void TearDown() override
    {
        ProgramOnDisplay::TearDown();
        windowManager_.reset();
    }

private:
    std::unique_ptr<xprobe::ChildProcess> windowManager_;
};

TEST_F(UnderOpenbox, ShowsThePictureAndClosesOnTheWindowManagersRequest)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(showsThePicture("framed"));

    xprobe::ChildProcess close{"/usr/bin/wmctrl", {"wmctrl", "-c", "Hello World"},
                               {{"DISPLAY", displayName()}}};
    EXPECT_TRUE(close.finish(patience_).exitedWith(0)) << close.standardError();
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}
