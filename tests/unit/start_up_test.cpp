// SPDX-License-Identifier: MIT
// The program's whole call stream, from the real main, against the recording
// stand-in: GLUT sequence, texture set-up, repaints and the three failures.

#include "recorded_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

std::vector<std::string> concatenate(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace

TEST(StartUp, CallsGlutInOrderWithTheTextureBetweenWindowAndRegistrationThenRepaintsIdentically)
{
    const RecordedRun run = runRecorded({"./hello-world"});

    EXPECT_THAT(run.calls, ElementsAreArray(concatenate({
                               {R"(glutInit 1 ")" + expectedProgramName("./hello-world") + R"(" null)",
                                R"(glutCreateWindow "Hello World")"},
                               expectedTextureCalls(),
                               {"glutGetWindow -> 1", "glutDisplayFunc callback", "glutMainLoop"},
                               expectedRepaintCalls(),
                               expectedRepaintCalls(),
                               {"glutMainLoop returns"},
                           })));
    EXPECT_TRUE(run.ending.exitedWith(0)) << run.ending.describe();
    EXPECT_THAT(run.standardOutput, IsEmpty());
    EXPECT_THAT(run.standardError, IsEmpty());
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* expectedGlutInit;

    friend void PrintTo(const ArgumentCase& argumentCase, std::ostream* out) { *out << argumentCase.name; }
};

class ArgumentVectorForGlut : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentVectorForGlut, KeepsTheLastPathComponentAndTheOtherArgumentsUnchanged)
{
    const RecordedRun run = runRecorded(GetParam().arguments);

    ASSERT_FALSE(run.calls.empty()) << run.ending.describe();
    EXPECT_EQ(run.calls.front(), GetParam().expectedGlutInit);
    EXPECT_TRUE(run.ending.exitedWith(0)) << run.ending.describe();
    EXPECT_THAT(run.standardError, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ArgumentVectorForGlut,
    ::testing::Values(
        ArgumentCase{"DotSlash", {"./app"}, R"(glutInit 1 "app" null)"},
        ArgumentCase{"WindowsPath", {R"(C:\demo\app.exe)"}, R"(glutInit 1 "app.exe" null)"},
        ArgumentCase{"AbsolutePath", {"/usr/bin/x"}, R"(glutInit 1 "x" null)"},
        ArgumentCase{"TrailingSlash", {"dir/"}, R"(glutInit 1 "" null)"},
        ArgumentCase{"BareName", {"app"}, R"(glutInit 1 "app" null)"},
        ArgumentCase{"MixedSeparators", {R"(a\b/c\d.e)"}, R"(glutInit 1 "d.e" null)"},
        ArgumentCase{"ExtraArguments",
                     {"/opt/app", "--foo", "", "a b", "-geometry", "10x10"},
                     R"(glutInit 6 "app" "--foo" "" "a b" "-geometry" "10x10" null)"},
        ArgumentCase{"BytesThatAreNotText", {"app", "\xff\x01%s%n"},
                     R"(glutInit 2 "app" "\xff\x01%s%n" null)"}),
    [](const auto& info) { return std::string{info.param.name}; });

struct FailureCase {
    const char* name;
    const char* fault;
    const char* programPath;
    const char* message;
    std::vector<std::string> expectedLastCalls;

    friend void PrintTo(const FailureCase& failureCase, std::ostream* out) { *out << failureCase.name; }
};

class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

// Each failure ends the process with one line and status 1, and nothing of
// what would have followed it is called.
TEST_P(StartUpFailure, WritesOneLineAndExitsWithStatusOneAfterItsLastCall)
{
    const FailureCase& failure = GetParam();
    const RecordedRun run = runRecorded({failure.programPath},
                                        {{"HELLO_WORLD_RECORDER_FAULT", failure.fault}});

    EXPECT_TRUE(run.ending.exitedWith(1)) << run.ending.describe();
    EXPECT_EQ(run.standardError,
              expectedProgramName(failure.programPath) + ": " + failure.message + expectedLineEnd());
    EXPECT_THAT(run.standardOutput, IsEmpty());
    ASSERT_GE(run.calls.size(), failure.expectedLastCalls.size());
    const std::vector<std::string> lastCalls(
        run.calls.end() - static_cast<std::ptrdiff_t>(failure.expectedLastCalls.size()),
        run.calls.end());
    EXPECT_EQ(lastCalls, failure.expectedLastCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartUpFailure,
    ::testing::Values(
        FailureCase{"TexelBufferCannotBeAllocated",
                    "malloc",
                    "/usr/bin/hello-world",
                    "malloc: resource exhausted (out of memory)",
                    {"glTexParameteri 0x0de1 0x2803 0x2900", "malloc 64 -> null"}},
        FailureCase{"NoCurrentWindow",
                    "no-window",
                    "./%s%n%x%%",
                    "getCallbackID: no current window",
                    {"free block 1", "glutGetWindow -> 0"}},
        FailureCase{"FaultInsideTheVertexLoop",
                    "vertex-3",
                    "hello-world",
                    "vertex 3 refused",
                    {"glBegin 0x0007", "glTexCoord2f 0x00000000 0x3f800000",
                     "glVertex3f 0x00000000 0x3f000000 0x00000000",
                     "glTexCoord2f 0x00000000 0x00000000",
                     "glVertex3f 0x00000000 0x00000000 0x00000000",
                     "glTexCoord2f 0x3f800000 0x00000000",
                     "glVertex3f 0x3f000000 0x00000000 0x00000000", "glEnd"}}),
    [](const auto& info) { return std::string{info.param.name}; });
