// SPDX-License-Identifier: MIT
#include "child_process.hpp"

#include "wait.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable{*entry};
        const std::string name = variable.substr(0, variable.find('='));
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

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(pointers),
                   [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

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

void arrange(posix_spawn_file_actions_t& actions, int descriptor, const Stream& stream,
             const std::string& capturePath)
{
    const int writing = O_WRONLY | O_CREAT | O_TRUNC;
    switch (stream.kind) {
    case Stream::Kind::Captured:
        if (descriptor == STDIN_FILENO) {
            posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDONLY, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, descriptor, capturePath.c_str(), writing, 0600);
        }
        break;
    case Stream::Kind::Closed:
        posix_spawn_file_actions_addclose(&actions, descriptor);
        break;
    case Stream::Kind::Path:
        posix_spawn_file_actions_addopen(&actions, descriptor, stream.path.c_str(),
                                         descriptor == STDIN_FILENO ? O_RDONLY : writing, 0600);
        break;
    case Stream::Kind::Descriptor:
        posix_spawn_file_actions_adddup2(&actions, stream.descriptor, descriptor);
        break;
    }
}

}  // namespace

std::string Ending::describe() const
{
    if (exited) {
        return "exited with status " + std::to_string(status);
    }
    return std::string{"killed by signal "} + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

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

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const EnvironmentChanges& environment, const StandardStreams& streams)
{
    std::string directoryTemplate =
        (std::filesystem::temp_directory_path() / "hello-world-child-XXXXXX").string();
    if (::mkdtemp(directoryTemplate.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string{std::strerror(errno)});
    }
    outputDirectory_ = directoryTemplate;
    const std::string outputPath = (outputDirectory_ / "stdout").string();
    const std::string errorPath = (outputDirectory_ / "stderr").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    arrange(actions, STDIN_FILENO, streams.input, {});
    arrange(actions, STDOUT_FILENO, streams.output, outputPath);
    arrange(actions, STDERR_FILENO, streams.error, errorPath);

    std::vector<std::string> argumentCopies = arguments;
    std::vector<std::string> environmentCopies = changedEnvironment(environment);
    const std::vector<char*> argv = pointersTo(argumentCopies);
    const std::vector<char*> envp = pointersTo(environmentCopies);
    const int failure =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        pid_ = -1;
        throw std::runtime_error("posix_spawn " + program.string() + ": " + std::strerror(failure));
    }
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !ending_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(outputDirectory_, ignored);
}

bool ChildProcess::running()
{
    return !waitFor(std::chrono::milliseconds{0});
}

std::optional<Ending> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ending_) {
        int status = 0;
        rusage usage{};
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

Ending ChildProcess::finish(std::chrono::milliseconds timeout)
{
    if (const auto ending = waitFor(timeout)) {
        return *ending;
    }
    ::kill(pid_, SIGKILL);
    return *waitFor(std::chrono::seconds{10});
}

std::string ChildProcess::standardOutput() const
{
    return readFile(outputDirectory_ / "stdout");
}

std::string ChildProcess::standardError() const
{
    return readFile(outputDirectory_ / "stderr");
}

}  // namespace xprobe
