// SPDX-License-Identifier: MIT
// The real program under valgrind's memcheck on the virtual display: start,
// first frame, resize, close. No invalid access and no use of an
// uninitialised value anywhere, and no definitely lost block.

#include "child_process.hpp"
#include "program_on_display.hpp"

#include <gmock/gmock.h>

#include <filesystem>

class UnderMemcheck : public ProgramOnDisplay {};

TEST_F(UnderMemcheck, StartFirstFrameResizeCloseLeavesNoErrorAndNoDefiniteLeak)
{
#ifdef HELLO_WORLD_SANITIZED
    GTEST_SKIP() << "memcheck cannot run a program built with AddressSanitizer";
#endif
    // Alone on this machine the whole run takes some 10 s under memcheck, the
    // first frame about 5 s. memcheck keeps the CPU busy all the while, so the
    // waits go on as long as it does; a run that stalls fails after the idle limit.
    const auto log = std::filesystem::absolute("memcheck-hello-world.log");
    const std::string suppressions = HELLO_WORLD_VALGRIND_SUPPRESSIONS;
    ASSERT_TRUE(startThrough({"/usr/bin/valgrind", "--tool=memcheck", "--leak-check=full",
                              "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
                              "--error-exitcode=99", "--keep-debuginfo=yes", "--log-file=" + log.string(),
                              "--suppressions=" + suppressions},
                             {HELLO_WORLD_PROGRAM}));
    ASSERT_TRUE(showsThePicture("first-frame"));
    ASSERT_TRUE(client().resize(window(), {420, 260}, patience));
    ASSERT_TRUE(showsThePicture("resized"));

    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero()) << "memcheck's report: " << log;
    const std::string report = xprobe::readFile(log);
    EXPECT_THAT(report, ::testing::HasSubstr("ERROR SUMMARY: 0 errors")) << report;
    EXPECT_THAT(report, ::testing::HasSubstr("definitely lost: 0 bytes in 0 blocks")) << report;
}
