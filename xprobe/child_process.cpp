// SPDX-License-Identifier: MIT
#include "child_process.hpp"

#include "wait.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace xprobe {
namespace {

// Starts a program as a child process with chosen arguments, environment and standard streams, and
// sees to it that the child is waited for. The constructor prepares strings, pointers and
// redirections before it forks, then blocks on a pipe until the child has either become the
// program or reported an errno. Afterwards waitFor polls for the end, and finish and terminate
// build on it, falling back on killAndReap when patience runs out. They share pid_ and ending_:
// once ending_ is set the child has been dealt with and later calls return the stored result.
// Captured output lives in a temporary directory that the destructor removes.
std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable{*entry};
        const std::string name = variable.substr(0, variable.find('='));
        // Inherited variables named in the changes are left out here, and those with a value are
        // added below. A change therefore replaces a variable without leaving a duplicate, and a
        // change without a value removes it.
        if (changes.find(name) == changes.end()) {
            result.push_back(variable);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

// The pointers lead into the given strings, so the vector of strings must outlive the result and
// stay unmodified until execve has used it. The closing null is what tells execve where the list
// ends.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    // execve takes char*, which only a string that is not const gives
    // (cppcheck takes data() for the const overload).
    std::ranges::transform(strings, std::back_inserter(pointers),
                           [](std::string& text) { return text.data(); });  // cppcheck-suppress constParameterReference
    pointers.push_back(nullptr);
    return pointers;
}

// Turns wait4's status word into an Ending. An exit status and a signal exclude each other, so
// only one of the two branches fills in its fields.
Ending endingOf(int waitStatus)
{
    Ending ending;
    if (WIFEXITED(waitStatus)) {
        ending.exited = true;
        ending.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        ending.signal = WTERMSIG(waitStatus);
    }
    return ending;
}

// Where one of the child's standard streams goes, settled before the fork so
// that the child only makes system calls.
struct Redirection {
    int descriptor;
    Stream::Kind kind;
    std::string path;
    int flags;
    int source;
};

// Captured is resolved into an ordinary path here: standard input reads /dev/null, while the
// output streams go to their capture file, which is created or emptied. A closed stream needs no
// path or flags.
Redirection redirection(int descriptor, const Stream& stream, const std::string& capturePath)
{
    const int writing = O_WRONLY | O_CREAT | O_TRUNC;
    const int flags = descriptor == STDIN_FILENO ? O_RDONLY : writing;
    switch (stream.kind) {
    case Stream::Kind::Captured:
        return {.descriptor = descriptor,
                .kind = Stream::Kind::Path,
                .path = descriptor == STDIN_FILENO ? "/dev/null" : capturePath,
                .flags = flags,
                .source = -1};
    case Stream::Kind::Path:
        return {.descriptor = descriptor,
                .kind = Stream::Kind::Path,
                .path = stream.path,
                .flags = flags,
                .source = -1};
    case Stream::Kind::Closed:
    case Stream::Kind::Descriptor:
        break;
    }
    return {.descriptor = descriptor, .kind = stream.kind, .path = {}, .flags = 0, .source = stream.descriptor};
}

// In the forked child: async-signal-safe calls only. False, with errno set,
// when a stream cannot be set up.
bool redirect(const Redirection& stream)
{
    switch (stream.kind) {
    case Stream::Kind::Closed:
        ::close(stream.descriptor);
        return true;
    case Stream::Kind::Descriptor:
        // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so in
        // that case the flag is cleared directly; otherwise exec could close the stream.
        return stream.source == stream.descriptor ? ::fcntl(stream.source, F_SETFD, 0) == 0
                                                  : ::dup2(stream.source, stream.descriptor) >= 0;
    case Stream::Kind::Path:
    case Stream::Kind::Captured: {
        const int opened = ::open(stream.path.c_str(), stream.flags | O_CLOEXEC, 0600);
        if (opened < 0) {
            return false;
        }
        // dup2 gives the standard descriptor without close-on-exec.
        return opened == stream.descriptor ? ::fcntl(opened, F_SETFD, 0) == 0
                                           : ::dup2(opened, stream.descriptor) >= 0 && ::close(opened) == 0;
    }
    }
    return true;
}

// Does not return: it either becomes the program or exits with 127. What it needs is passed in
// ready-made, since allocating memory after a fork can deadlock if another thread held the heap's
// lock.
[[noreturn]] void becomeChild(pid_t parent, const std::array<Redirection, 3>& streams, const char* program,
                              char* const* argv, char* const* envp, int errorReport)
{
    // Dies with the process that started it, however that ends; one that
    // ended before this line is caught by the check after it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(127);
    }
    // The program starts with every signal at its default and none blocked,
    // as a desktop starts it: an exec keeps the signals this process
    // ignores, and its libraries ignore some (GIO's D-Bus code, SIGPIPE).
    for (int signal = 1; signal < NSIG; ++signal) {
        // The result is ignored because the call is bound to fail for SIGKILL and SIGSTOP, whose
        // handling cannot be changed.
        static_cast<void>(std::signal(signal, SIG_DFL));
    }
    sigset_t none{};
    sigemptyset(&none);
    static_cast<void>(::sigprocmask(SIG_SETMASK, &none, nullptr));
    // all_of stops at the first stream that fails, so errno still belongs to that failure when it
    // is read below.
    const bool redirected =
        std::ranges::all_of(streams, [](const Redirection& stream) { return redirect(stream); });
    if (redirected) {
        ::execve(program, argv, envp);
    }
    // The parent reads why the child never became the program.
    const int failure = errno;
    [[maybe_unused]] const ssize_t reported = ::write(errorReport, &failure, sizeof failure);
    ::_exit(127);
}

}  // namespace

// Trouble noted by the parent comes first, followed by how the child ended. With neither an exit
// nor a signal on record, as when reaping failed, the opening default text stands.
std::string Ending::describe() const
{
    std::string how = "ended in a way no one saw";
    if (exited) {
        how = "exited with status " + std::to_string(status);
    } else if (signal != 0) {
        how = "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return trouble.empty() ? how : trouble + "; it " + how;
}

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file{path, std::ios::binary};
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

long cpuTicks(pid_t pid)
{
    return activityOf(pid).ticks;
}

// Returns only once the child has left the start-up code, and throws when the directory, pipe,
// fork or start fails. An argument vector is passed as it is given, so its first entry is the name
// the program sees and may differ from the path that is executed.
ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const EnvironmentChanges& environment, const StandardStreams& streams)
{
    std::string directoryTemplate =
        (std::filesystem::temp_directory_path() / "hello-world-child-XXXXXX").string();
    // mkdtemp fills in the X's in place and creates a directory of its own for this child, so
    // children running side by side do not share capture files.
    if (::mkdtemp(directoryTemplate.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string{std::strerror(errno)});
    }
    outputDirectory_ = directoryTemplate;
    const std::string outputPath = (outputDirectory_ / "stdout").string();
    const std::string errorPath = (outputDirectory_ / "stderr").string();

    const std::array<Redirection, 3> redirections{redirection(STDIN_FILENO, streams.input, {}),
                                                  redirection(STDOUT_FILENO, streams.output, outputPath),
                                                  redirection(STDERR_FILENO, streams.error, errorPath)};
    std::vector<std::string> argumentCopies = arguments;
    std::vector<std::string> environmentCopies = changedEnvironment(environment);
    const std::vector<char*> argv = pointersTo(argumentCopies);
    const std::vector<char*> envp = pointersTo(environmentCopies);

    // The child reports on this pipe why it could not become the program;
    // exec closes it, so an empty read means it did.
    std::array<int, 2> errorReport{};
    if (::pipe2(errorReport.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2: " + std::string{std::strerror(errno)});
    }
    // Taken before the fork so that the child can compare it with getppid and notice a parent that
    // has already gone.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        becomeChild(parent, redirections, program.c_str(), argv.data(), envp.data(), errorReport[1]);
    }
    // Saved at once because the close that follows may change errno. The parent must close its
    // copy of the writing end before it reads, or the read would never see the end of the pipe.
    const int forkError = errno;
    ::close(errorReport[1]);
    if (pid_ < 0) {
        ::close(errorReport[0]);
        throw std::runtime_error("fork: " + std::string{std::strerror(forkError)});
    }
    int failure = 0;
    ssize_t got = 0;
    // Blocks until exec closes the child's end, which gives 0 bytes, or an errno arrives. A signal
    // that interrupts the read must not be taken for either.
    do {
        got = ::read(errorReport[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(errorReport[0]);
    // A missing program, for example, sends ENOENT and gives "cannot start ...: No such file or
    // directory". The child is reaped before the throw so that no zombie remains.
    if (got > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(failure));
    }
}

// A child without a recorded ending is killed and reaped before its directory is removed. The
// removal uses the overload with an error code because an exception must not leave a destructor.
ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !ending_) {
        killAndReap("still ran when its test ended");
    }
    std::error_code ignored;
    std::filesystem::remove_all(outputDirectory_, ignored);
}

// A timeout of zero makes waitFor poll once. This is more than a query: if the child has ended, it
// is reaped here and its ending stored.
bool ChildProcess::running()
{
    return !waitFor(std::chrono::milliseconds{0});
}

// Polls every 5 ms and returns an empty optional when the deadline passes first. The deadline is
// checked after the poll, so even a zero timeout looks at the child once. A stored ending skips
// wait4, as a reaped child cannot be waited for again.
std::optional<Ending> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ending_) {
        int status = 0;
        rusage usage{};
        // wait4 rather than waitpid, because it also hands over the resource usage; on Linux
        // ru_maxrss is in KiB.
        const pid_t ended = ::wait4(pid_, &status, WNOHANG, &usage);
        if (ended == pid_) {
            ending_ = endingOf(status);
            ending_->maxResidentKiB = usage.ru_maxrss;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
    }
    return ending_;
}

// The condition passed to the wait calls running, and that is what stores ending_. When the wait
// gives up, its account of why becomes part of the trouble in the returned ending.
Ending ChildProcess::finish(const Patience& patience)
{
    const WaitOutcome waited = waitWhileActive([this] { return !running(); }, pid_, patience);
    if (waited && ending_) {
        return *ending_;
    }
    return killAndReap("did not end (" + waited.account + "), so it was killed");
}

// Asks first with SIGTERM, then leaves the wait to finish, which kills a child that does not
// comply within the given patience. Does nothing once the child has ended.
void ChildProcess::terminate(const Patience& patience)
{
    if (running()) {
        ::kill(pid_, SIGTERM);
        finish(patience);
    }
}

// Kills first and then waits without WNOHANG, since SIGKILL cannot be caught or ignored. The
// reason is kept as trouble even if the child had ended by itself just before the kill, in which
// case its true exit status stands beside it.
Ending ChildProcess::killAndReap(const std::string& why)
{
    ::kill(pid_, SIGKILL);
    int status = 0;
    rusage usage{};
    pid_t reaped = 0;
    do {
        reaped = ::wait4(pid_, &status, 0, &usage);
    } while (reaped < 0 && errno == EINTR);
    Ending ending;
    if (reaped == pid_) {
        ending = endingOf(status);
        ending.maxResidentKiB = usage.ru_maxrss;
        ending.trouble = why;
    } else {
        ending.trouble = why + ", and could not be reaped: " + std::strerror(errno);
    }
    ending_ = ending;
    return ending;
}

// Reads the capture file afresh at each call, so while the child runs it gives what has been
// written so far. If the stream was sent elsewhere there is no such file, and the result is empty.
std::string ChildProcess::standardOutput() const
{
    return readFile(outputDirectory_ / "stdout");
}

std::string ChildProcess::standardError() const
{
    return readFile(outputDirectory_ / "stderr");
}

}  // namespace xprobe
