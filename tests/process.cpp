// SPDX-License-Identifier: MIT
#include "process.hpp"

#include "emulator.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#ifdef __linux__
#include <sys/ioctl.h>
#endif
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

} // namespace

std::string contents(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

int exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

std::vector<std::string> target_command(std::vector<std::string> command) {
    static const char *const emulator[] = {EARNINGS_EMULATOR nullptr};
    command.insert(command.begin(), std::begin(emulator), std::end(emulator) - 1);
    return command;
}

void exec_command(std::vector<std::string> command) {
    std::vector<char *> argv;
    for (std::string &word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
}

namespace {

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
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            close(std::exchange(fd_, -1));
    }

  private:
    int fd_ = -1;
};

// Standard error goes to a pipe. On Linux it is a packet pipe, where each read returns what one
// write wrote, so that the test sees how the program cut up its output.
#ifdef __linux__
constexpr bool writes_apart = true;
#else
constexpr bool writes_apart = false;
#endif

std::pair<Descriptor, Descriptor> make_pipe(bool packets = false) {
    int ends[2];
#ifdef __linux__
    if (pipe2(ends, packets ? O_DIRECT : 0) != 0)
        fail("pipe");
#else
    static_cast<void>(packets);
    if (pipe(ends) != 0)
        fail("pipe");
#endif
    Descriptor reader(ends[0], "pipe"), writer(ends[1], "pipe");
    if (fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0)
        fail("fcntl");
    return {std::move(reader), std::move(writer)};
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

// The tests open files, pipes and terminals as descriptors of their own. Were the test runner
// started with a standard descriptor closed, the first of them would take its number, and a
// program started from the test would find it where that standard stream should be. /dev/null
// takes any such place first.
const bool standard_descriptors_open = [] {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
            return false;
    return true;
}();

} // namespace

Result run(const Invocation &how) {
    if (!standard_descriptors_open)
        fail("opening /dev/null for a closed standard descriptor");
    File in = temporary_file(), out = temporary_file();
    if (std::fwrite(how.input.data(), 1, how.input.size(), in.get()) != how.input.size() ||
        std::fflush(in.get()) != 0)
        fail("writing the input");
    std::rewind(in.get());

    Descriptor opened_in, opened_out; // where the program's stream is not one of the files
    Descriptor stalled_writer;        // held open until the program ends, so that it never sees EOF
    Descriptor deserted_reader;       // for Stdout::deserted, closed once the pipe is full
    int deserted_size = 0;
    int stdin_fd = -1, stdout_fd = -1;
    switch (how.in) {
    case Stdin::file: stdin_fd = fileno(in.get()); break;
    case Stdin::descriptor: stdin_fd = how.descriptor; break;
    case Stdin::closed: break;
    case Stdin::directory:
        opened_in = Descriptor(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "open /");
        stdin_fd = opened_in.get();
        break;
    case Stdin::stalled: {
        // The input is written before the program starts, so it must fit in the pipe.
        if (how.input.size() > 4096)
            throw std::invalid_argument("a stalled input of more than 4096 bytes");
        auto [reader, writer] = make_pipe();
        if (fcntl(reader.get(), F_SETFL, O_NONBLOCK) != 0)
            fail("fcntl");
        if (write(writer.get(), how.input.data(), how.input.size()) !=
            static_cast<ssize_t>(how.input.size()))
            fail("writing the input to a pipe");
        opened_in = std::move(reader);
        stalled_writer = std::move(writer);
        stdin_fd = opened_in.get();
        break;
    }
    }
    switch (how.out) {
    case Stdout::captured:
    case Stdout::limited: stdout_fd = fileno(out.get()); break;
    case Stdout::closed: break;
    case Stdout::full:
        opened_out = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full");
        stdout_fd = opened_out.get();
        break;
    case Stdout::widowed: {
        auto [reader, writer] = make_pipe();
        opened_out = std::move(writer);
        stdout_fd = opened_out.get();
        break; // the reader closes here
    }
    case Stdout::deserted: {
#ifdef F_SETPIPE_SZ
        // A pipe of one page, filled but for the program's `room` bytes, is full just when the
        // program has written them, and a write after them waits until the reader leaves.
        auto [reader, writer] = make_pipe();
        const int page = 4096;
        deserted_size = fcntl(writer.get(), F_SETPIPE_SZ, page);
        if (deserted_size < 0)
            fail("F_SETPIPE_SZ");
        if (how.room > static_cast<std::size_t>(deserted_size))
            throw std::invalid_argument("more room than a pipe of one page has");
        const std::string filler(static_cast<std::size_t>(deserted_size) - how.room, '.');
        if (write(writer.get(), filler.data(), filler.size()) !=
            static_cast<ssize_t>(filler.size()))
            fail("filling a pipe");
        deserted_reader = std::move(reader);
        opened_out = std::move(writer);
        stdout_fd = opened_out.get();
        break;
#else
        throw std::invalid_argument("Stdout::deserted needs Linux's F_SETPIPE_SZ");
#endif
    }
    }
    auto [err_reader, err_writer] = make_pipe(true);
    if (how.err_widowed) // the program gets a pipe whose reader is gone, and the test gets nothing
        err_writer = make_pipe().second;

    std::vector<std::string> command{EARNINGS_PROGRAM};
    command.insert(command.end(), how.args.begin(), how.args.end());
    command = target_command(command);

    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // Standard error first, so that a failure to set up the rest is reported in it.
        if (dup2(err_writer.get(), 2) != 2 || !place(stdin_fd, 0) || !place(stdout_fd, 1))
            child_failed("redirect");
        for (const auto &[name, value] : how.environment)
            if (setenv(name.c_str(), value.c_str(), 1) != 0)
                child_failed("setenv");
        // Whatever the test runner does with SIGPIPE, the program starts with its default, as it
        // does from a shell, unless the test asks otherwise.
        std::signal(SIGPIPE, how.sigpipe == Sigpipe::ignored ? SIG_IGN : SIG_DFL);
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGPIPE);
        if (sigprocmask(how.sigpipe == Sigpipe::blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals,
                        nullptr) != 0)
            child_failed("sigprocmask");
        if (how.out == Stdout::limited) {
            // A write past the limit fails with EFBIG rather than raising SIGXFSZ.
            const rlimit limit{how.room, how.room};
            std::signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                child_failed("setrlimit");
        }
        exec_command(command);
        child_failed(command[0].c_str());
    }
    err_writer.reset();
    opened_in.reset();
    opened_out.reset();
    std::string deserted_out;
#ifdef F_SETPIPE_SZ
    if (how.out == Stdout::deserted) {
        // Waits until the program has filled the pipe, or has ended without, and then leaves;
        // first tee(2) copies out what the pipe holds, leaving it queued, for Result::out.
        for (int queued = 0;;) {
            if (ioctl(deserted_reader.get(), FIONREAD, &queued) != 0)
                fail("FIONREAD");
            siginfo_t ended{};
            if (queued >= deserted_size ||
                (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 ended.si_pid != 0))
                break;
            usleep(1000);
        }
        auto [copy_reader, copy_writer] = make_pipe();
        static_cast<void>(tee(deserted_reader.get(), copy_writer.get(),
                              static_cast<std::size_t>(deserted_size), SPLICE_F_NONBLOCK));
        copy_writer.reset();
        char chunk[4096];
        for (ssize_t n; (n = read(copy_reader.get(), chunk, sizeof chunk)) > 0;)
            deserted_out.append(chunk, static_cast<std::size_t>(n));
        deserted_out.erase(
            0, std::min(deserted_out.size(), static_cast<std::size_t>(deserted_size) - how.room));
        deserted_reader.reset();
    }
#endif

    // Standard error is read while the program runs, so that however much it writes there, it
    // never waits for the test; the pipe ends when the program does.
    Result result{"", "", 0, std::vector<std::string>()};
    char buffer[65536];
    for (ssize_t n; (n = read(err_reader.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("reading standard error");
        result.err.append(buffer, static_cast<std::size_t>(n));
        result.err_writes->emplace_back(buffer, static_cast<std::size_t>(n));
    }
    if (!writes_apart)
        result.err_writes.reset();

    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    result.out = how.out == Stdout::deserted ? deserted_out : contents(out.get());
    result.status = exit_status(status);
    return result;
}

} // namespace earnings_test
