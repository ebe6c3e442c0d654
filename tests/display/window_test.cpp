// The real program on a real X server with Mesa's pixels: what a person sees
// and does with its window.

#include "expected_picture.hpp"
#include "program_on_display.hpp"

#include <thread>

using WindowOnDisplay = ProgramOnDisplay;

TEST_F(WindowOnDisplay, IsTitledHelloWorldAtGlutsDefaultSizeAndSingleBuffered)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(client().title(window()), "Hello World");
    EXPECT_EQ(client().size(window()), (xprobe::Size{300, 300}));
    EXPECT_FALSE(client().isDoubleBuffered(window()));
    EXPECT_TRUE(showsThePicture("first-frame"));
}

TEST_F(WindowOnDisplay, StretchesThePictureWithTheWindowAndSurvivesATinyOne)
{
    ASSERT_TRUE(start());
    for (const xprobe::Size size : {xprobe::Size{640, 480}, xprobe::Size{123, 457},
                                     xprobe::Size{2, 2}, xprobe::Size{301, 299}}) {
        const std::string moment = std::to_string(size.width) + "x" + std::to_string(size.height);
        ASSERT_TRUE(client().resize(window(), size, patience)) << moment;
        EXPECT_TRUE(showsThePicture(moment));
        ASSERT_TRUE(program().running()) << "after resizing to " << moment;
    }
}

TEST_F(WindowOnDisplay, RepaintsTheSamePictureAfterBeingCoveredAndUncovered)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-covering"));
    const xprobe::Image before = client().capture(window());

    // Covered, the window's own pixels are gone: X keeps no copy of them.
    client().cover(window());
    const xprobe::Image covered = client().waitForPicture(
        window(), [&before](const xprobe::Image& seen) { return seen != before; }, patience);
    ASSERT_TRUE(covered != before) << "covering the window did not change what it holds";
    client().uncover();

    const xprobe::Image after = client().waitForPicture(
        window(), [&before](const xprobe::Image& seen) { return seen == before; }, patience);
    EXPECT_TRUE(after == before) << "the repaint after uncovering differs: "
                                 << compareWithExpected(after).describe();
}

TEST_F(WindowOnDisplay, StaysIdleAndUntouchedUntilAnExposureAsksForARepaint)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("first-frame"));

    // A mark painted into the window stays as long as the program draws nothing.
    client().paintMark(window());
    const xprobe::Image marked = client().capture(window());
    ASSERT_FALSE(compareWithExpected(marked).matches()) << "the mark did not show";
    const long ticksBefore = xprobe::cpuTicks(program().pid());
    std::this_thread::sleep_for(std::chrono::seconds{1});
    EXPECT_EQ(xprobe::cpuTicks(program().pid()) - ticksBefore, 0)
        << "clock ticks of CPU used in a second while nothing happened";
    EXPECT_TRUE(client().capture(window()) == marked) << "the program repainted with no exposure";

    client().sendExpose(window());
    EXPECT_TRUE(showsThePicture("after-exposure"));
}

TEST_F(WindowOnDisplay, IgnoresKeysAndMouseButtons)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-input"));
    const xprobe::Image before = client().capture(window());

    client().typeKeys(window(), "a q Escape space Return F1 Left");
    client().clickButtons(window(), 1, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds{300});

    EXPECT_TRUE(program().running());
    EXPECT_TRUE(client().capture(window()) == before);
    EXPECT_TRUE(showsThePicture("after-input"));
}

TEST_F(WindowOnDisplay, ClosesThroughTheWindowManagersDeleteRequest)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-closing"));
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

struct InvocationCase {
    const char* name;
    std::vector<std::string> arguments;

    friend void PrintTo(const InvocationCase& invocation, std::ostream* out) { *out << invocation.name; }
};

class PictureWhateverTheCommandLine : public ProgramOnDisplay,
                                      public ::testing::WithParamInterface<InvocationCase> {};

TEST_P(PictureWhateverTheCommandLine, IsTheSameAndTheProgramClosesCleanly)
{
    ASSERT_TRUE(start(GetParam().arguments));
    EXPECT_TRUE(showsThePicture("first-frame"));
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(
    Invocations, PictureWhateverTheCommandLine,
    ::testing::Values(InvocationCase{"ByFullPath", {HELLO_WORLD_PROGRAM}},
                      InvocationCase{"ByBareName", {"hello-world"}},
                      InvocationCase{"WithUnknownArguments", {"./hello-world", "--foo", "a b", ""}}),
    [](const auto& info) { return std::string{info.param.name}; });
