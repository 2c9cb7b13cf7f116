// SPDX-License-Identifier: MIT
// The process runner on POSIX systems: fork and exec, with files and pipes as the three standard
// streams, and the wait status.
#include "process.hpp"

#include "emulator.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/ioctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace earnings_test {
namespace {

[[noreturn]] void fail(const std::string &what, int error = errno) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

struct FileCloser {
    // The files are temporary or only read: a failed close loses nothing.
    void operator()(std::FILE *file) const { static_cast<void>(std::fclose(file)); }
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
// Whether the target's programs run under an emulator.
constexpr bool emulated = std::size(emulator) > 1;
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
    argv.reserve(command.size() + 1);
    for (std::string &word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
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

// Natively, the program runs under earnings_peak, which reports its peak. Under an emulator that
// peak would be the emulator's too, with the pages of the emulator's own files in it, which the
// kernel maps more or fewer of as the page cache stands: they move with the machine's load, by
// more than the memory test allows. The emulator's anonymous memory holds the program's data and
// none of those pages, so there the runner reads that, as the Windows runner reads the peak: once
// the program holds all it will of its answer.
constexpr bool peak_by_earnings_peak = !emulated;

// ---- Setting up the streams ----------------------------------------------------------------

// The program's standard streams as an invocation asks for them: what it gets, and the ends that
// the runner keeps to feed it and read it.
struct Streams {
    File in_file = temporary_file();  // for Stdin::file
    File out_file = temporary_file(); // for Stdout::captured and Stdout::limited
    // The program's standard input and output: a descriptor of one of these, or the test's own,
    // or -1 for none.
    int in = -1, out = -1;
    // The program's own ends, which this process closes once the program has them, so that each
    // pipe ends when the program does.
    Descriptor program_in, program_out, program_err;
    Descriptor program_report; // where earnings_peak reports the peak
    // The runner's ends.
    Descriptor stalled_writer; // held open until the program ends, so that it never sees EOF
    Descriptor stream_writer;  // for Stdin::streamed
    Descriptor out_reader;     // for Stdout::packets
    Descriptor leaving_reader; // for Stdout::reader_leaves, closed once the pipe is full
    int leaving_size = 0;      // the size of that pipe
    Descriptor err_reader;     // none where its reader is closed
    Descriptor report_reader;
};

void set_up_input(const Invocation &how, Streams &s) {
    if (how.in != Stdin::streamed) {
        std::FILE *in = s.in_file.get();
        if (std::fwrite(how.input.data(), 1, how.input.size(), in) != how.input.size() ||
            std::fflush(in) != 0)
            fail("writing the input");
        std::rewind(in);
    }
    switch (how.in) {
    case Stdin::file: s.in = fileno(s.in_file.get()); return;
    case Stdin::descriptor: s.in = how.descriptor; return;
    case Stdin::closed: return;
    case Stdin::directory:
        s.program_in = Descriptor(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "open /");
        break;
    case Stdin::stalled: {
        // The input is written before the program starts, so it must fit in the pipe.
        if (how.input.size() > 4096)
            throw std::invalid_argument("a stalled input of more than 4096 bytes");
        std::tie(s.program_in, s.stalled_writer) = pipe_ends();
        if (fcntl(s.program_in.get(), F_SETFL, O_NONBLOCK) != 0)
            fail("fcntl");
        if (!put(s.stalled_writer.get(), how.input))
            fail("writing the input to a pipe");
        break;
    }
    case Stdin::streamed:
        std::tie(s.program_in, s.stream_writer) = pipe_ends();
        if (fcntl(s.stream_writer.get(), F_SETFL, O_NONBLOCK) != 0)
            fail("fcntl");
        break;
    }
    s.in = s.program_in.get();
}

// A pipe of one page, filled but for the program's `room` bytes, is full just when the program
// has written them, and a write after them waits until the reader leaves.
void set_up_leaving_reader([[maybe_unused]] const Invocation &how, [[maybe_unused]] Streams &s) {
#ifdef F_SETPIPE_SZ
    std::tie(s.leaving_reader, s.program_out) = pipe_ends();
    const int page = 4096;
    s.leaving_size = fcntl(s.program_out.get(), F_SETPIPE_SZ, page);
    if (s.leaving_size < 0)
        fail("F_SETPIPE_SZ");
    if (how.room > static_cast<std::size_t>(s.leaving_size))
        throw std::invalid_argument("more room than a pipe of one page has");
    if (!put(s.program_out.get(),
             std::string(static_cast<std::size_t>(s.leaving_size) - how.room, '.')))
        fail("filling a pipe");
#else
    throw std::invalid_argument("Stdout::reader_leaves needs Linux's F_SETPIPE_SZ");
#endif
}

void set_up_output(const Invocation &how, Streams &s) {
    switch (how.out) {
    case Stdout::captured:
    case Stdout::limited: s.out = fileno(s.out_file.get()); return;
    case Stdout::packets: std::tie(s.out_reader, s.program_out) = pipe_ends(true); break;
    case Stdout::closed: return;
    case Stdout::full:
        s.program_out = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full");
        break;
    case Stdout::reader_closed: s.program_out = pipe_ends().second; break; // the reader closes here
    case Stdout::reader_leaves: set_up_leaving_reader(how, s); break;
    }
    s.out = s.program_out.get();
}

void set_up_error(const Invocation &how, Streams &s) {
    if (how.err_reader_closed) // the program gets a pipe whose reader is gone, the test nothing
        s.program_err = pipe_ends().second;
    else
        std::tie(s.err_reader, s.program_err) = pipe_ends(true);
}

Streams set_up_streams(const Invocation &how) {
    Streams s;
    set_up_input(how, s);
    set_up_output(how, s);
    set_up_error(how, s);
    if (how.peak && peak_by_earnings_peak)
        std::tie(s.report_reader, s.program_report) = pipe_ends();
    return s;
}

// ---- Starting the program ------------------------------------------------------------------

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

    pid_t pid() const { return pid_; }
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

// What to start: the built program, where the build cross-compiles after the emulator, or the
// invocation's own command; with the arguments, and natively under earnings_peak where the peak
// is measured.
std::vector<std::string> command_for(const Invocation &how) {
    std::vector<std::string> command = how.command;
    if (command.empty())
        command.push_back(EARNINGS_PROGRAM);
    command.insert(command.end(), how.args.begin(), how.args.end());
    if (how.command.empty())
        command = target_command(command);
    if (how.peak && peak_by_earnings_peak)
        command.insert(command.begin(), EARNINGS_PEAK);
    return command;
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
    // If even this fails, the status still tells.
    static_cast<void>(std::fprintf(stderr, "test harness: %s: %s\n", what, std::strerror(error)));
    _exit(127);
}

// In the child, between fork and exec: the streams, the environment and the signals that the
// invocation asks for. Ends the child, saying why, where one cannot be set.
void prepare_child(const Invocation &how, const Streams &s) {
    static_cast<void>(setpgid(0, 0));
    // Standard error first, so that a failure to set up the rest is reported in it.
    if (dup2(s.program_err.get(), 2) != 2 || !place(s.in, 0) || !place(s.out, 1) ||
        (s.program_report.get() >= 0 && dup2(s.program_report.get(), 3) != 3))
        child_failed("redirect");
    for (const auto &[name, value] : how.environment)
        if (setenv(name.c_str(), value.c_str(), 1) != 0)
            child_failed("setenv");
    // Whatever the test runner does with SIGPIPE, the program starts with its default, as it
    // does from a shell, unless the test asks otherwise.
    if (std::signal(SIGPIPE, how.sigpipe == Sigpipe::ignored ? SIG_IGN : SIG_DFL) == SIG_ERR)
        child_failed("signal");
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    if (sigprocmask(how.sigpipe == Sigpipe::blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr) !=
        0)
        child_failed("sigprocmask");
    if (how.out == Stdout::limited) {
        // A write past the limit fails with EFBIG rather than raising SIGXFSZ.
        const rlimit limit{how.room, how.room};
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
            child_failed("signal");
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            child_failed("setrlimit");
    }
}

// Starts `command` with the streams set up for it, and closes this process's copies of the
// program's ends.
Child start(const std::vector<std::string> &command, const Invocation &how, Streams &s) {
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        prepare_child(how, s);
        exec_command(command);
        child_failed(command[0].c_str());
    }
    s.program_in.reset();
    s.program_out.reset();
    s.program_err.reset();
    s.program_report.reset();
    return Child(pid);
}

// ---- Feeding and reading it ----------------------------------------------------------------

// For Stdout::reader_leaves: waits until the program has filled the pipe, or has ended without,
// and then leaves. Returns what the program wrote to the pipe, which tee(2) copies out first,
// leaving it queued.
std::string leave_once_full([[maybe_unused]] Child &child, [[maybe_unused]] Streams &s,
                            [[maybe_unused]] const Invocation &how) {
    std::string written;
#ifdef F_SETPIPE_SZ
    for (int queued = 0;;) {
        if (ioctl(s.leaving_reader.get(), FIONREAD, &queued) != 0)
            fail("FIONREAD");
        if (queued >= s.leaving_size || child.ended())
            break;
        if (child.left() == 0)
            child.give_up("the program did not fill the pipe: it wrote " +
                          std::to_string(queued - (s.leaving_size - static_cast<int>(how.room))) +
                          " of " + std::to_string(how.room) + " bytes");
        usleep(1000);
    }
    auto [copy_reader, copy_writer] = pipe_ends();
    static_cast<void>(tee(s.leaving_reader.get(), copy_writer.get(),
                          static_cast<std::size_t>(s.leaving_size), SPLICE_F_NONBLOCK));
    copy_writer.reset();
    char chunk[4096];
    for (ssize_t n; (n = read(copy_reader.get(), chunk, sizeof chunk)) > 0;)
        written.append(chunk, static_cast<std::size_t>(n));
    written.erase(0, std::min(written.size(), static_cast<std::size_t>(s.leaving_size) - how.room));
    s.leaving_reader.reset();
#endif
    return written;
}

// Under an emulator, where the program's memory is read while it runs: waits until it has asked
// its first question, so that it has started, before any of its input goes.
void wait_until_asked(Child &child, const Streams &s) {
    for (;;) {
        struct stat out {};
        if (fstat(fileno(s.out_file.get()), &out) != 0)
            fail("fstat");
        if (out.st_size >= static_cast<off_t>(first_prompt.size()) || child.ended())
            return;
        if (child.left() == 0)
            child.give_up("the program did not ask its first question");
        usleep(1000);
    }
}

// The resident anonymous memory of a process in KiB, without the pages of the files it maps; or -1
// where the system does not tell.
long anonymous_kib(pid_t pid) {
    const File status(std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r"));
    constexpr std::string_view key = "RssAnon:";
    char line[256];
    while (status && std::fgets(line, sizeof line, status.get()) != nullptr)
        if (std::string_view(line).substr(0, key.size()) == key)
            return std::strtol(line + key.size(), nullptr, 10);
    return -1;
}

// The input of Stdin::streamed, made a block at a time as the pipe takes it, with a call before
// the tail goes.
class Stream {
  public:
    Stream(const Invocation &how, std::function<void()> before_tail)
        : how_(how), block_(65536, how.fill), before_tail_(std::move(before_tail)) {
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
            before_tail_();
            pending_ = how_.tail;
            return true;
        }
        return false;
    }

    const Invocation &how_;
    const std::string block_;
    std::function<void()> before_tail_;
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

// Standard error, and standard output where it is a pipe, are read while the program runs, so
// that however much it writes there, it never waits for the test; each pipe ends when the program
// does. The streamed input goes out as the program takes it.
Result feed_and_read(Child &child, Streams &s, const Invocation &how) {
    Result result{"", "", 0, std::vector<std::string>(), std::nullopt, -1};
    if (how.out == Stdout::reader_leaves)
        result.out = leave_once_full(child, s, how);
    if (how.out == Stdout::packets)
        result.out_writes.emplace();
    const bool sampled = how.peak && !peak_by_earnings_peak;
    if (sampled && (how.in != Stdin::streamed || how.out != Stdout::captured))
        throw std::invalid_argument("under an emulator, memory is measured on a streamed input");
    if (sampled)
        wait_until_asked(child, s);
    std::optional<SigpipeIgnored> sigpipe_ignored;
    std::optional<Stream> stream;
    if (s.stream_writer.get() >= 0) {
        sigpipe_ignored.emplace();
        stream.emplace(how, [&] {
            if (sampled)
                result.peak_kib = anonymous_kib(child.pid());
        });
    }
    char buffer[65536];
    for (;;) {
        pollfd polled[3] = {{s.err_reader.get(), POLLIN, 0},
                            {s.out_reader.get(), POLLIN, 0},
                            {s.stream_writer.get(), POLLOUT, 0}};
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
        if (polled[2].revents != 0 && !stream->send(s.stream_writer.get()))
            s.stream_writer.reset(); // all sent, or the program has stopped reading
        for (int i = 0; i < 2; ++i) {
            if (polled[i].revents == 0)
                continue;
            Descriptor &reader = i == 0 ? s.err_reader : s.out_reader;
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
    return result;
}

// ---- Collecting the result -----------------------------------------------------------------

// The exit status, standard output where it went to a file, and earnings_peak's report.
void collect(Child &child, const Streams &s, const Invocation &how, Result &result) {
    result.status = child.reap();
    if (how.out != Stdout::packets && how.out != Stdout::reader_leaves)
        result.out = contents(s.out_file.get());
    if (s.report_reader.get() >= 0) {
        char text[64] = {};
        if (read(s.report_reader.get(), text, sizeof text - 1) > 0)
            result.peak_kib = std::strtol(text, nullptr, 10);
    }
}

} // namespace

Result run(const Invocation &how) {
    if (!standard_descriptors_open)
        fail("opening /dev/null for a closed standard descriptor");
    Streams streams = set_up_streams(how);
    Child child = start(command_for(how), how, streams);
    Result result = feed_and_read(child, streams, how);
    collect(child, streams, how, result);
    return result;
}

} // namespace earnings_test
