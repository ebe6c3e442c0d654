// SPDX-License-Identifier: MIT
// The failure line of the real program whatever its standard streams are:
// closed, full, a broken pipe, a file, or one pipe shared by many processes.
// A preloaded fault library makes the texel allocation fail, so the program
// fails on the real X server with its real libraries around it.

#include "program_on_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <array>
#include <memory>
#include <sstream>

namespace {

// Compared byte for byte, the closing newline included.
const std::string failureLine = "hello-world: malloc: resource exhausted (out of memory)\n";

// A pipe whose two ends this process holds; either may be closed early.
class Pipe {
public:
    Pipe()
    {
        // Close-on-exec keeps a started program from holding stray copies of the ends. A stray
        // writer would delay the end of file readToEnd waits for, and a stray reader would keep
        // the broken pipe from being broken.
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~Pipe()
    {
        closeReader();
        closeWriter();
    }
    // Each object owns its two descriptors. A copy would close the same numbers again, perhaps
    // after they had been given to another file.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    Pipe(Pipe&&) = delete;
    Pipe& operator=(Pipe&&) = delete;

    [[nodiscard]] int writer() const { return ends_[1]; }
    void closeReader() { closeEnd(0); }
    void closeWriter() { closeEnd(1); }

    // Everything written until every writer has closed its end, or what came
    // before the timeout.
    std::string readToEnd(std::chrono::milliseconds timeout)
    {
        std::string text;
        // Fixed once, so a steady trickle of output cannot stretch the wait beyond the timeout.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd reader{.fd = ends_[0], .events = POLLIN, .revents = 0};
            // The time left is checked first because poll takes a negative timeout as "wait for
            // ever". A timeout and a failed poll both return the text gathered so far.
            if (left.count() <= 0 || ::poll(&reader, 1, static_cast<int>(left.count())) <= 0) {
                return text;
            }
            std::array<char, 4096> buffer{};
            const ssize_t got = ::read(ends_[0], buffer.data(), buffer.size());
            // Zero is end of file. poll also wakes for a hang-up, so the closing of the last
            // writer leads here even when no data is waiting.
            if (got <= 0) {
                return text;
            }
            text.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }

private:
    void closeEnd(std::size_t end)
    {
        if (ends_.at(end) >= 0) {
            ::close(ends_.at(end));
            // Marks the end as closed, which makes a second call, or the destructor after an early
            // close, do nothing.
            ends_.at(end) = -1;
        }
    }

    std::array<int, 2> ends_{-1, -1};
};

// Stands in a case's table for the writing end of a pipe whose reader has gone.
constexpr int brokenPipe = -2;

struct StreamsCase {
    const char* name;
    xprobe::StandardStreams streams;

    // GoogleTest finds this when it prints the parameter, and shows the case's name instead of raw
    // bytes.
    friend void PrintTo(const StreamsCase& streamsCase, std::ostream* out) { *out << streamsCase.name; }
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream input{text};
    for (std::string line; std::getline(input, line);) {
        // getline drops the newline; it is put back so that each element can equal failureLine.
        lines.push_back(line + "\n");
    }
    return lines;
}

}  // namespace

class FailureLineWhateverTheStreams : public ProgramOnDisplay,
                                      public ::testing::WithParamInterface<StreamsCase> {};

TEST_P(FailureLineWhateverTheStreams, EndsWithStatusOneAndTheWholeLineWhereTheStreamTakesIt)
{
    // A copy, since the parameter is const and the descriptor may have to be filled in below.
    xprobe::StandardStreams streams = GetParam().streams;
    Pipe pipe;
    // The table is built before any pipe exists, so the marker is swapped for a real descriptor
    // here. The reader is closed before the program starts, so its very first write already meets
    // a broken pipe.
    if (streams.error.kind == xprobe::Stream::Kind::Descriptor && streams.error.descriptor == brokenPipe) {
        pipe.closeReader();
        streams.error.descriptor = pipe.writer();
    }
    const auto [executable, command] = programCommand({"hello-world"});
    xprobe::ChildProcess program{executable, command, programEnvironment(displayName(), texelAllocationFailing()),
                                 streams};
    // Must come after the start, as the program takes its standard error from this descriptor.
    pipe.closeWriter();

    const xprobe::Ending ending = program.finish(patience_);
    EXPECT_TRUE(ending.exitedWith(1)) << ending.describe() << ", standard error \""
                                      << program.standardError() << "\"";
    // The status is checked in every case, but the text only where the stream was captured; a
    // closed, full or broken one has nothing to read back.
    if (streams.error.kind == xprobe::Stream::Kind::Captured) {
        EXPECT_EQ(program.standardError(), failureLine);
    }
    if (streams.output.kind == xprobe::Stream::Kind::Captured) {
        EXPECT_EQ(program.standardOutput(), "");
    }
}

// The braces give input, output and error in that order, and empty ones keep the default. On
// Linux, writes to /dev/full fail with "no space left on device".
INSTANTIATE_TEST_SUITE_P(
    Streams, FailureLineWhateverTheStreams,
    ::testing::Values(
        StreamsCase{"ErrorARegularFile", {}},
        StreamsCase{"ErrorClosed", {{}, {}, xprobe::Stream::closed()}},
        StreamsCase{"OutputAndErrorClosed", {{}, xprobe::Stream::closed(), xprobe::Stream::closed()}},
        StreamsCase{"InputAndOutputClosed", {xprobe::Stream::closed(), xprobe::Stream::closed(), {}}},
        StreamsCase{"ErrorFull", {{}, {}, xprobe::Stream::opened("/dev/full")}},
        StreamsCase{"ErrorABrokenPipe", {{}, {}, xprobe::Stream::inherited(brokenPipe)}}),
    [](const auto& info) { return std::string{info.param.name}; });

using FailureLineInASharedPipe = ProgramOnDisplay;

TEST_F(FailureLineInASharedPipe, FortyProcessesFailingAtOnceGiveFortyWholeLines)
{
    constexpr int processes = 40;
    Pipe pipe;
    std::vector<std::unique_ptr<xprobe::ChildProcess>> programs;
    programs.reserve(processes);
    for (int index = 0; index < processes; ++index) {
        programs.push_back(std::make_unique<xprobe::ChildProcess>(
            programUnderTest(), std::vector<std::string>{"hello-world"},
            programEnvironment(displayName(), texelAllocationFailing()),
            xprobe::StandardStreams{.input = {}, .output = {}, .error = xprobe::Stream::inherited(pipe.writer())}));
    }
    // While this process held the writing end, no end of file could come, and readToEnd would sit
    // out its whole timeout.
    pipe.closeWriter();

    // Read before the programs are waited for, so none can be stuck on a full pipe.
    const std::string text = pipe.readToEnd(std::chrono::seconds{120});
    for (auto& program : programs) {
        const xprobe::Ending ending = program->finish(patience_);
        EXPECT_TRUE(ending.exitedWith(1)) << ending.describe();
    }
    // Forty lines of 56 bytes make 2240 bytes. Linux keeps a pipe write of up to 4096 bytes in one
    // piece, so a line written in a single call stays whole, while one written in parts could mix
    // with others and fail the match. A lost line fails the count.
    EXPECT_THAT(linesOf(text), ::testing::AllOf(::testing::SizeIs(processes), ::testing::Each(failureLine)))
        << "what the pipe held:\n"
        << text;
}

using ClosedStandardStreams = ProgramOnDisplay;

TEST_F(ClosedStandardStreams, LeaveTheNormalRunUnchanged)
{
    // With descriptors 0 to 2 closed, the next files or sockets a process opens get those numbers,
    // so output meant for a standard stream could land in, say, the connection to the X server.
    streams_ = {.input = xprobe::Stream::closed(),
                .output = xprobe::Stream::closed(),
                .error = xprobe::Stream::closed()};
    // Stops the test on failure, since the steps after it need a window.
    ASSERT_TRUE(start());
    EXPECT_TRUE(showsThePicture("first-frame"));
    client().sendDeleteWindow(window());
    const xprobe::Ending ending = program().finish(patience_);
    EXPECT_TRUE(ending.exitedWith(0)) << "after the close request the program " << ending.describe();
}
