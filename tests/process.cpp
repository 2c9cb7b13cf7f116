// SPDX-License-Identifier: MIT
#include "process.hpp"

#include "emulator.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string_view>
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

namespace {
const char *const emulator[] = {EARNINGS_EMULATOR nullptr};
} // namespace

std::vector<std::string> target_command(std::vector<std::string> command) {
    command.insert(command.begin(), std::begin(emulator), std::end(emulator) - 1);
    return command;
}

std::chrono::milliseconds run_deadline() {
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#elif defined(__has_feature)
    constexpr bool sanitized = __has_feature(address_sanitizer);
#else
    constexpr bool sanitized = false;
#endif
    const bool emulated = std::size(emulator) > 1;
    return std::chrono::seconds(sanitized || emulated ? 40 : 10);
}

std::int64_t seek(int fd, std::int64_t offset, int whence) {
    if (static_cast<off_t>(offset) != offset) // 32-bit offsets
        return -1;
    return lseek(fd, static_cast<off_t>(offset), whence);
}

bool put(int fd, const std::string &text) {
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void close_descriptor(int fd) { close(fd); }

int filled_pipe(const std::string &text) {
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    bool filled = fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
                  fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0 &&
                  fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0;
#ifdef F_SETPIPE_SZ
    if (filled && text.size() > 4096)
        filled = fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(text.size())) >= 0;
#endif
    // Without a reader, a write that the pipe cannot hold fails rather than wait.
    filled = filled && put(ends[1], text);
    close(ends[1]);
    if (!filled) {
        close(ends[0]);
        return -1;
    }
    return ends[0];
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

// Standard error goes to a pipe, and so may standard output. On Linux it is a packet pipe, where
// each read returns what one write wrote, so that the test sees how the program cut up its output.
#ifdef __linux__
constexpr bool writes_apart = true;
#else
constexpr bool writes_apart = false;
#endif

std::pair<Descriptor, Descriptor> pipe_ends(bool packets = false) {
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

#ifdef EARNINGS_SANITIZED
// A sanitizer's report ends the program with a status that no run of its own gives, and shows the
// stack that led to it. Set here, the options reach every program the tests start, through strace
// too; those the environment gives already stand.
[[maybe_unused]] const bool sanitizer_options = [] {
    return setenv("ASAN_OPTIONS", "abort_on_error=0:exitcode=86:detect_leaks=1", 0) == 0 &&
           setenv("UBSAN_OPTIONS", "print_stacktrace=1:exitcode=87", 0) == 0;
}();
#endif

using Clock = std::chrono::steady_clock;

// The program, in a process group of its own with anything it starts (earnings_peak's child), so
// that a run past its deadline is ended whole; and a deadline for it.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid), deadline_(Clock::now() + run_deadline()) {
        static_cast<void>(setpgid(pid_, pid_)); // the child does too; whichever comes first
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() {
        if (!reaped_)
            end();
    }

    // The milliseconds left, for poll().
    int left() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        return static_cast<int>(std::max<long long>(left.count(), 0));
    }
    // Whether it has ended, without reaping it.
    bool ended() const {
        siginfo_t ended{};
        return waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid != 0;
    }
    // Ends it, and then fails the test, saying what was waited for.
    [[noreturn]] void give_up(const std::string &waited_for) {
        end();
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(run_deadline()).count();
        throw std::runtime_error(waited_for + " within " + std::to_string(seconds) + " s");
    }
    // Waits for the program to end and returns its status as Result::status gives it.
    int reap() {
        for (;;) {
            int status = 0;
            const pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                reaped_ = true;
                return exit_status(status);
            }
            if (got < 0 && errno != EINTR)
                fail("waitpid");
            if (left() == 0)
                give_up("the program did not end");
            usleep(100);
        }
    }

  private:
    void end() {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

    pid_t pid_;
    Clock::time_point deadline_;
    bool reaped_ = false;
};

// The input of Stdin::streamed, made a block at a time as the pipe takes it.
class Stream {
  public:
    explicit Stream(const Invocation &how) : how_(how), block_(65536, how.fill) {
        pending_ = how_.input;
    }
    // Writes what the pipe takes now, and tells whether there is more to write.
    bool send(int fd) {
        for (;;) {
            if (pending_.empty() && !next())
                return false;
            const ssize_t n = write(fd, pending_.data(), pending_.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return true;
            if (n <= 0) // the program has stopped reading: what it did shows in the result
                return false;
            pending_.remove_prefix(static_cast<std::size_t>(n));
        }
    }

  private:
    bool next() {
        if (filled_ < how_.fill_count) {
            const std::size_t n = std::min(block_.size(), how_.fill_count - filled_);
            filled_ += n;
            pending_ = std::string_view(block_).substr(0, n);
            return true;
        }
        if (!tail_sent_) {
            tail_sent_ = true;
            pending_ = how_.tail;
            return true;
        }
        return false;
    }

    const Invocation &how_;
    const std::string block_;
    std::string_view pending_;
    std::size_t filled_ = 0;
    bool tail_sent_ = false;
};

// While the runner writes to a pipe whose reader may leave, a write fails with EPIPE rather than
// end the test runner.
class SigpipeIgnored {
  public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &saved_);
    }
    SigpipeIgnored(const SigpipeIgnored &) = delete;
    SigpipeIgnored &operator=(const SigpipeIgnored &) = delete;
    ~SigpipeIgnored() { sigaction(SIGPIPE, &saved_, nullptr); }

  private:
    struct sigaction saved_ {};
};

} // namespace

Result run(const Invocation &how) {
    if (!standard_descriptors_open)
        fail("opening /dev/null for a closed standard descriptor");
    File in = temporary_file(), out = temporary_file();
    if (how.in != Stdin::streamed) {
        if (std::fwrite(how.input.data(), 1, how.input.size(), in.get()) != how.input.size() ||
            std::fflush(in.get()) != 0)
            fail("writing the input");
        std::rewind(in.get());
    }

    Descriptor opened_in, opened_out; // where the program's stream is not one of the files
    Descriptor stalled_writer;        // held open until the program ends, so that it never sees EOF
    Descriptor stream_writer;         // for Stdin::streamed
    Descriptor out_reader;            // for Stdout::packets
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
        auto [reader, writer] = pipe_ends();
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
    case Stdin::streamed: {
        auto [reader, writer] = pipe_ends();
        if (fcntl(writer.get(), F_SETFL, O_NONBLOCK) != 0)
            fail("fcntl");
        opened_in = std::move(reader);
        stream_writer = std::move(writer);
        stdin_fd = opened_in.get();
        break;
    }
    }
    switch (how.out) {
    case Stdout::captured:
    case Stdout::limited: stdout_fd = fileno(out.get()); break;
    case Stdout::packets: {
        auto [reader, writer] = pipe_ends(true);
        out_reader = std::move(reader);
        opened_out = std::move(writer);
        stdout_fd = opened_out.get();
        break;
    }
    case Stdout::closed: break;
    case Stdout::full:
        opened_out = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full");
        stdout_fd = opened_out.get();
        break;
    case Stdout::widowed: {
        auto [reader, writer] = pipe_ends();
        opened_out = std::move(writer);
        stdout_fd = opened_out.get();
        break; // the reader closes here
    }
    case Stdout::deserted: {
#ifdef F_SETPIPE_SZ
        // A pipe of one page, filled but for the program's `room` bytes, is full just when the
        // program has written them, and a write after them waits until the reader leaves.
        auto [reader, writer] = pipe_ends();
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
    auto [err_reader, err_writer] = pipe_ends(true);
    if (how.err_widowed) // the program gets a pipe whose reader is gone, and the test gets nothing
        err_writer = pipe_ends().second;

    std::vector<std::string> command{EARNINGS_PROGRAM};
    command.insert(command.end(), how.args.begin(), how.args.end());
    command = target_command(command);
    Descriptor report_reader, report_writer; // earnings_peak's report of the peak
    if (how.peak) {
        std::tie(report_reader, report_writer) = pipe_ends();
        command.insert(command.begin(), EARNINGS_PEAK);
        command = target_command(command);
    }

    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        static_cast<void>(setpgid(0, 0));
        // Standard error first, so that a failure to set up the rest is reported in it.
        if (dup2(err_writer.get(), 2) != 2 || !place(stdin_fd, 0) || !place(stdout_fd, 1) ||
            (how.peak && dup2(report_writer.get(), 3) != 3))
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
    Child child(pid);
    err_writer.reset();
    report_writer.reset();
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
            if (queued >= deserted_size || child.ended())
                break;
            if (child.left() == 0)
                child.give_up(
                    "the program did not fill the pipe: it wrote " +
                    std::to_string(queued - (deserted_size - static_cast<int>(how.room))) + " of " +
                    std::to_string(how.room) + " bytes");
            usleep(1000);
        }
        auto [copy_reader, copy_writer] = pipe_ends();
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

    // Standard error, and standard output where it is a pipe, are read while the program runs,
    // so that however much it writes there, it never waits for the test; each pipe ends when the
    // program does. The streamed input goes out as the program takes it.
    Result result{"", "", 0, std::vector<std::string>(), std::nullopt, -1};
    if (how.out == Stdout::packets)
        result.out_writes.emplace();
    std::optional<SigpipeIgnored> sigpipe_ignored;
    std::optional<Stream> stream;
    if (stream_writer.get() >= 0) {
        sigpipe_ignored.emplace();
        stream.emplace(how);
    }
    char buffer[65536];
    for (;;) {
        pollfd polled[3] = {{err_reader.get(), POLLIN, 0},
                            {out_reader.get(), POLLIN, 0},
                            {stream_writer.get(), POLLOUT, 0}};
        if (polled[0].fd < 0 && polled[1].fd < 0 && polled[2].fd < 0)
            break;
        const int left = child.left();
        const int ready = left == 0 ? 0 : poll(polled, 3, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            fail("poll");
        if (ready == 0)
            child.give_up(stream ? "the program did not take its input and end"
                                 : "the program did not end");
        if (polled[2].revents != 0 && !stream->send(stream_writer.get()))
            stream_writer.reset(); // all sent, or the program has stopped reading
        for (int i = 0; i < 2; ++i) {
            if (polled[i].revents == 0)
                continue;
            Descriptor &reader = i == 0 ? err_reader : out_reader;
            const ssize_t n = read(reader.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(i == 0 ? "reading standard error" : "reading standard output");
            if (n == 0) {
                reader.reset();
                continue;
            }
            std::string &text = i == 0 ? result.err : result.out;
            text.append(buffer, static_cast<std::size_t>(n));
            (i == 0 ? result.err_writes : result.out_writes)
                ->emplace_back(buffer, static_cast<std::size_t>(n));
        }
    }
    if (!writes_apart) {
        result.err_writes.reset();
        result.out_writes.reset();
    }

    result.status = child.reap();
    if (how.out == Stdout::deserted)
        result.out = deserted_out;
    else if (how.out != Stdout::packets)
        result.out = contents(out.get());
    if (how.peak) {
        char text[64] = {};
        if (read(report_reader.get(), text, sizeof text - 1) > 0)
            result.peak_kib = std::strtol(text, nullptr, 10);
    }
    return result;
}

} // namespace earnings_test
