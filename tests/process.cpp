// SPDX-License-Identifier: MIT
#include "process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace earnings_test {
namespace {

[[noreturn]] void fail(const std::string &what, int error = errno) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File temporary_file() {
    File file(std::tmpfile());
    if (!file)
        fail("tmpfile");
    return file;
}

std::string contents(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

// A descriptor that the test opens for the program, closed again once the program has it.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd, const char *what) : fd_(fd) {
        if (fd_ < 0)
            fail(what);
    }
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_ = -1;
};

Descriptor widowed_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe");
    close(ends[0]);
    return Descriptor(ends[1], "pipe");
}

// In the child, between fork and exec: puts `fd` at `target`, or closes `target` when `fd` is
// negative (which it may be already, if the test runner has no such stream).
bool place(int fd, int target) {
    if (fd < 0)
        return close(target) == 0 || errno == EBADF;
    if (fd == target) // dup2 would leave close-on-exec set
        return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

[[noreturn]] void child_failed(const char *what) {
    const int error = errno;
    std::fprintf(stderr, "test harness: %s: %s\n", what, std::strerror(error));
    _exit(127);
}

} // namespace

Result run(const Invocation &how) {
    File in = temporary_file(), out = temporary_file(), err = temporary_file();
    if (std::fwrite(how.input.data(), 1, how.input.size(), in.get()) != how.input.size() ||
        std::fflush(in.get()) != 0)
        fail("writing the input");
    std::rewind(in.get());

    Descriptor opened_in, opened_out; // where the program's stream is not one of the files
    int stdin_fd = -1, stdout_fd = -1;
    switch (how.in) {
    case Stdin::file: stdin_fd = fileno(in.get()); break;
    case Stdin::closed: break;
    case Stdin::directory:
        opened_in = Descriptor(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "open /");
        stdin_fd = opened_in.get();
        break;
    }
    switch (how.out) {
    case Stdout::captured:
    case Stdout::prompts_only: stdout_fd = fileno(out.get()); break;
    case Stdout::closed: break;
    case Stdout::full:
        opened_out = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full");
        stdout_fd = opened_out.get();
        break;
    case Stdout::widowed:
        opened_out = widowed_pipe();
        stdout_fd = opened_out.get();
        break;
    }

    std::string program = EARNINGS_PROGRAM;
    std::vector<char *> argv{program.data()};
    std::vector<std::string> args = how.args;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // Standard error first, so that a failure to set up the rest is reported in it.
        if (dup2(fileno(err.get()), 2) != 2 || !place(stdin_fd, 0) || !place(stdout_fd, 1))
            child_failed("redirect");
        for (const auto &[name, value] : how.environment)
            if (setenv(name.c_str(), value.c_str(), 1) != 0)
                child_failed("setenv");
        // Whatever the test runner does with SIGPIPE, the program starts with its default, as it
        // does from a shell.
        std::signal(SIGPIPE, SIG_DFL);
        if (how.out == Stdout::prompts_only) {
            // A write past the limit fails with EFBIG rather than raising SIGXFSZ.
            const rlimit limit{prompts.size(), prompts.size()};
            std::signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                child_failed("setrlimit");
        }
        execv(program.c_str(), argv.data());
        child_failed(program.c_str());
    }
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");

    return {contents(out.get()), contents(err.get()),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

} // namespace earnings_test
