// SPDX-License-Identifier: MIT
// The program's whole call stream, from the real main, against the recording
// stand-in: GLUT sequence, texture set-up, repaints, the three failures and
// the writes that carry their line.

#include "recorded_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Runs the real program against the recorder and compares its calls, output streams and exit
// status with what is expected. Each test passes its arguments, and where needed a repaint count,
// a fault or a plan of write outcomes through environment variables, to runRecorded, and checks
// the RecordedRun that comes back. The successful start is compared as one complete call stream,
// joined here from the shared lists; the injected failures are compared by their last calls and
// their writes. Parameterised cases hold the inputs and the expected text, while the test bodies
// add what depends on the platform, such as the program's name and line end.
std::vector<std::string> concatenate(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// How the recorder shows one write of these bytes to standard error and its outcome.
std::string writeOfTheLine(std::string_view bytes, const std::string& outcome)
{
    // Newline and double quote are the two bytes of the expected lines that the log shows as hex
    // escapes. Percent signs pass through as they are, so a name such as %s%n%x%% appears
    // unchanged.
    std::string shown;
    for (const char c : bytes) {
        if (c == '\n') {
            shown += "\\x0a";
        } else if (c == '"') {
            shown += "\\x22";
        } else {
            shown += c;
        }
    }
    return "write 2 \"" + shown + "\" -> " + outcome;
}

std::vector<std::string> writesIn(const std::vector<std::string>& calls)
{
    std::vector<std::string> writes;
    // Keeps the order of the calls, so the result shows both how many writes there were and how
    // each one followed the last.
    std::ranges::copy_if(calls, std::back_inserter(writes),
                         [](const std::string& call) { return call.starts_with("write "); });
    return writes;
}

}  // namespace

TEST(StartUp, CallsGlutInOrderWithTheTextureBetweenWindowAndRegistrationThenRepaintsIdentically)
{
    // Three repaints are asked for, so the expected stream below holds three display callbacks,
    // with the calls after the first frame coming between the first and the second.
    const RecordedRun run = runRecorded({"./hello-world"}, {{"HELLO_WORLD_RECORDER_REPAINTS", "3"}});

    std::vector<std::string> firstFrame;
    // One display callback can paint more than once: with a count of 2 the first frame is 44 calls
    // under a single "display callback" line, and with 1 it is 22.
    for (int paint = 0; paint < paintsOfTheFirstFrame(); ++paint) {
        firstFrame = concatenate({firstFrame, expectedRepaintCalls()});
    }
    // The whole stream is matched, so an extra, missing or misplaced call anywhere fails the test.
    // The texture calls must stand after the window's creation and before glutDisplayFunc.
    EXPECT_THAT(run.calls, ElementsAreArray(concatenate({
                               {R"(glutInit 1 ")" + expectedProgramName("./hello-world") + R"(" null)",
                                R"(glutCreateWindow "Hello World")"},
                               expectedWindowLayerCalls(),
                               expectedTextureCalls(),
                               {"glutGetWindow -> 1", "glutDisplayFunc callback", "glutMainLoop"},
                               {"display callback"},
                               firstFrame,
                               expectedCallsAfterTheFirstFrame(),
                               {"display callback"},
                               expectedRepaintCalls(),
                               {"display callback"},
                               expectedRepaintCalls(),
                               {"glutMainLoop returns"},
                           })));
    EXPECT_TRUE(run.ending.exitedWith(0)) << run.ending.describe();
    EXPECT_THAT(run.standardOutput, IsEmpty());
    EXPECT_THAT(run.standardError, IsEmpty());
}

// One command line and the glutInit line it should produce. The count in that line includes the
// program's name, so six arguments give "glutInit 6", and the closing null shows that the vector
// handed over is terminated.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* expectedGlutInit;

    // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in
    // place of the raw bytes of the struct.
    friend void PrintTo(const ArgumentCase& argumentCase, std::ostream* out) { *out << argumentCase.name; }
};

class ArgumentVectorForGlut : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentVectorForGlut, KeepsTheLastPathComponentAndTheOtherArgumentsUnchanged)
{
    const RecordedRun run = runRecorded(GetParam().arguments);

    // This has to be an ASSERT: calling front() on an empty vector is undefined, and the ending
    // says more about a program that recorded nothing.
    ASSERT_FALSE(run.calls.empty()) << run.ending.describe();
    EXPECT_EQ(run.calls.front(), GetParam().expectedGlutInit);
    EXPECT_TRUE(run.ending.exitedWith(0)) << run.ending.describe();
    EXPECT_THAT(run.standardError, IsEmpty());
}

// clang-format off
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
                     R"(glutInit 2 "app" "\xff\x01%s%n" null)"},
        ArgumentCase{"GeometryWithAPositionAlone", {"app", "-geometry", "-40-40"},
                     R"(glutInit 3 "app" "-geometry" "300x300-40-40" null)"}),
    [](const auto& info) { return std::string{info.param.name}; });
// clang-format on

// A geometry that no window can be made of ends the program before GLUT
// sees its command line: one line, in one write, and status 1.
TEST(StartUp, RefusesAGeometryOfNoWindowBeforeAnyGlutCall)
{
    const RecordedRun run = runRecorded({"/usr/bin/hello-world", "-geometry", "0x0"});

    // The complete text after the program's name. Natively the name, a colon and a space take 13
    // bytes, this message 59 and the newline 1, so the recorded write should report 73.
    const std::string message = R"(-geometry "0x0": width and height must be 1 to 16384 pixels)";
    const std::string line = expectedProgramName("/usr/bin/hello-world") + ": " + message + "\n";
    // The list has a single element, which proves that neither glutInit nor another recorded call
    // came before the refusal. The recorded line ends in a bare newline on both platforms; only
    // the text read back from standard error, checked next, has the platform's own line end.
    EXPECT_THAT(run.calls, ElementsAreArray({writeOfTheLine(line, std::to_string(line.size()))}));
    EXPECT_EQ(run.standardError, expectedProgramName("/usr/bin/hello-world") + ": " + message + expectedLineEnd());
    EXPECT_THAT(run.standardOutput, IsEmpty());
    EXPECT_TRUE(run.ending.exitedWith(1)) << run.ending.describe();
}

struct FailureCase {
    const char* name;
    // The value given to HELLO_WORLD_RECORDER_FAULT, which chooses the call that is made to fail.
    const char* fault;
    const char* programPath;
    const char* message;
    // The calls that lead up to the failure, without the closing write. The test appends that
    // itself, because its text depends on the program's name.
    std::vector<std::string> expectedLastCalls;

    friend void PrintTo(const FailureCase& failureCase, std::ostream* out) { *out << failureCase.name; }
};

class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

// Each failure ends the process with one line, written whole in a single
// write, and status 1; nothing of what would have followed it is called.
TEST_P(StartUpFailure, WritesOneLineAndExitsWithStatusOneAfterItsLastCall)
{
    const FailureCase& failure = GetParam();
    const RecordedRun run = runRecorded({failure.programPath},
                                        {{"HELLO_WORLD_RECORDER_FAULT", failure.fault}});

    const std::string line = expectedProgramName(failure.programPath) + ": " + failure.message + "\n";
    EXPECT_TRUE(run.ending.exitedWith(1)) << run.ending.describe();
    EXPECT_EQ(run.standardError,
              expectedProgramName(failure.programPath) + ": " + failure.message + expectedLineEnd());
    EXPECT_THAT(run.standardOutput, IsEmpty());
    std::vector<std::string> expectedLastCalls = failure.expectedLastCalls;
    // The outcome expected of the write is the full length of the line, meaning that it was taken
    // whole at the first attempt.
    expectedLastCalls.push_back(writeOfTheLine(line, std::to_string(line.size())));
    // Guards the iterator arithmetic below, which would step before the start of the vector if
    // fewer calls had been recorded than are expected.
    ASSERT_GE(run.calls.size(), expectedLastCalls.size());
    // Only the tail is compared, so a case need not repeat the start-up before its fault. Two
    // listed calls and the write, for example, are matched with the last three entries; since they
    // must be the last, nothing may follow the failure line.
    const std::vector<std::string> lastCalls(
        run.calls.end() - static_cast<std::ptrdiff_t>(expectedLastCalls.size()), run.calls.end());
    EXPECT_EQ(lastCalls, expectedLastCalls);
    EXPECT_THAT(writesIn(run.calls), ::testing::SizeIs(1)) << "the line must leave in one write";
}

// The program path full of percent signs shows that the name is printed as text and not used as a
// format. In the vertex case the third glVertex3f is still logged and glEnd follows it, so the
// primitive is closed before the line is written.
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

// What becomes of the failure line when standard error takes it only in part,
// or not at all: interrupted and short writes are resumed from where they
// stopped, so the stream holds the whole line once; any other error, or a
// write that takes nothing, gives up quietly. The status is 1 either way.
struct WriteCase {
    const char* name;
    // Outcomes for successive writes, separated by commas: a number is how many bytes are taken, a
    // name is the error returned. Once the plan is used up, the next write takes everything that
    // is left.
    const char* plan;
    // The writes expected, as (offset into the line, outcome); "rest" stands
    // for the byte count from that offset to the line's end.
    std::vector<std::pair<std::size_t, std::string>> writes;
    // How much of the line standard error holds in the end.
    enum : std::uint8_t {
        // The order of these enumerators matters: the test uses them as indices into its array of
        // expected standard error texts.
        Whole,
        Nothing,
        FirstFiveBytes
    } arrives;

    friend void PrintTo(const WriteCase& writeCase, std::ostream* out) { *out << writeCase.name; }
};

class FailureLineWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FailureLineWrites, ResumeWhereTheStreamLeftOffAndOtherwiseGiveUpWithStatusOne)
{
    const WriteCase& writeCase = GetParam();
    // The malloc fault is there to produce a failure line; the plan then decides what happens to
    // the writes that carry it.
    const RecordedRun run = runRecorded({"hello-world"}, {{"HELLO_WORLD_RECORDER_FAULT", "malloc"},
                                                          {"HELLO_WORLD_RECORDER_WRITES", writeCase.plan}});

    const std::string message = expectedProgramName("hello-world") + ": malloc: resource exhausted (out of memory)";
    const std::string line = message + "\n";
    std::vector<std::string> expectedWrites;
    expectedWrites.reserve(writeCase.writes.size());
    for (const auto& [offset, outcome] : writeCase.writes) {
        // Each expected write shows the line from its offset to the end, not just the bytes taken.
        // Natively the line is 56 bytes, so "10,1" gives a write of all 56 that takes 10, one of
        // 46 from offset 10 that takes 1, and one of 45 from offset 11 whose "rest" becomes 45.
        expectedWrites.push_back(writeOfTheLine(std::string_view{line}.substr(offset),
                                                outcome == "rest" ? std::to_string(line.size() - offset) : outcome));
    }
    EXPECT_THAT(writesIn(run.calls), ElementsAreArray(expectedWrites));
    // In the order of the enumerators: the whole line with the platform's line end, nothing, and
    // the first five bytes, "hello".
    const std::array<std::string, 3> arrived{message + expectedLineEnd(), "", line.substr(0, 5)};
    EXPECT_EQ(run.standardError, arrived.at(writeCase.arrives));
    EXPECT_TRUE(run.ending.exitedWith(1)) << run.ending.describe();
    EXPECT_THAT(run.standardOutput, IsEmpty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineWrites,
    ::testing::Values(
        WriteCase{"InterruptedBeforeAnything", "EINTR", {{0, "EINTR"}, {0, "rest"}}, WriteCase::Whole},
        WriteCase{"ShortTwice", "10,1", {{0, "10"}, {10, "1"}, {11, "rest"}}, WriteCase::Whole},
        WriteCase{"InterruptedAfterAShortWrite", "7,EINTR,EINTR",
                  {{0, "7"}, {7, "EINTR"}, {7, "EINTR"}, {7, "rest"}}, WriteCase::Whole},
        WriteCase{"AnIOError", "EIO", {{0, "EIO"}}, WriteCase::Nothing},
        WriteCase{"AnIOErrorAfterAShortWrite", "5,EIO", {{0, "5"}, {5, "EIO"}}, WriteCase::FirstFiveBytes},
        WriteCase{"NothingTaken", "0", {{0, "0"}}, WriteCase::Nothing}),
    [](const auto& info) { return std::string{info.param.name}; });
// clang-format on
