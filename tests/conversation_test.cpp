// SPDX-License-Identifier: MIT
// The dialogue as it goes when someone answers each question only once it shows: a person at a
// terminal, or another program talking to it through pipes.

#include "runner/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace earnings_test {
namespace {

class Conversation : public testing::Test {
  protected:
    void TearDown() override {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (to_ >= 0 && to_ != from_)
            close(to_);
        if (from_ >= 0)
            close(from_);
    }

    // The program on a pseudo-terminal, as a shell's job: in a session of its own, with the
    // terminal as its controlling one and all three standard streams on it. With `echo` off, the
    // terminal shows only what the program writes, the same on every system.
    void start_on_terminal(bool echo = true) {
        to_ = from_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(from_, 0);
        ASSERT_EQ(grantpt(from_), 0);
        ASSERT_EQ(unlockpt(from_), 0);
        const char *name = ptsname(from_);
        ASSERT_NE(name, nullptr);
        const std::string slave = name;

        started_ = std::chrono::steady_clock::now();
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setsid();
            const int fd = open(slave.c_str(), O_RDWR);
            if (fd < 0)
                _exit(127);
            // Linux makes the terminal the controlling one on open; BSD and macOS need asking.
            static_cast<void>(ioctl(fd, TIOCSCTTY, 0));
            if (!set_modes(fd, echo) || dup2(fd, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
                _exit(127);
            exec();
        }
    }

    // The program between two pipes, which its standard library buffers fully.
    void start_on_pipes() {
        started_ = std::chrono::steady_clock::now();
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        for (const int fd : {in[0], in[1], out[0], out[1]})
            ASSERT_EQ(fcntl(fd, F_SETFD, FD_CLOEXEC), 0);
        // Known before the fork, so that the program does not keep this end of its own input
        // open, and never sees it end.
        to_ = in[1];
        from_ = out[0];
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0)
                _exit(127);
            exec();
        }
        close(in[0]);
        close(out[1]);
    }

    void type(const std::string &keys) {
        ASSERT_EQ(write(to_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads what the program shows until it has shown `expected`, or something that `expected`
    // does not start with, and returns all it has shown. Gives up at the run's deadline, so that a
    // prompt that never shows fails the test rather than hanging it.
    std::string shown_until(const std::string &expected) {
        const auto deadline = started_ + run_deadline();
        while (shown_.size() < expected.size() && expected.compare(0, shown_.size(), shown_) == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[256];
            const ssize_t n = read(from_, buffer, sizeof buffer);
            if (n <= 0) // end of file, or EIO once the program has closed its terminal
                break;
            shown_.append(buffer, static_cast<std::size_t>(n));
        }
        return shown_;
    }

    // The program's exit status, once it has shown its last line. It ends at once then, but under
    // an emulator on a busy machine that may take seconds, so this waits until the run's deadline
    // too. -1 if it ends by a signal, or not in time.
    int exit_status() {
        const auto deadline = started_ + run_deadline();
        int status = 0;
        while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
            reaped_ = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!reaped_)
                usleep(1000);
        }
        if (!reaped_)
            ADD_FAILURE() << "the program did not end after its last line";
        return reaped_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // Sets every mode of the terminal that the dialogue relies on, rather than take the
    // terminal's defaults, which an emulator may map wrongly (qemu-sparc64 gives back VMIN for
    // VEOF, which share a slot there): lines edited by the terminal and ended by a line feed,
    // ^D the end of file, the erase and kill keys and every other special key none of the bytes
    // typed here, echo on or off as asked, and a line end shown as CR LF.
    static bool set_modes(int fd, bool echo) {
        termios modes{};
        if (tcgetattr(fd, &modes) != 0)
            return false;
        modes.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | IXON);
        modes.c_oflag |= static_cast<tcflag_t>(OPOST | ONLCR);
        modes.c_lflag |= static_cast<tcflag_t>(ICANON);
        modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN | ECHO);
        if (echo)
            modes.c_lflag |= static_cast<tcflag_t>(ECHO);
        modes.c_cc[VEOF] = 0x04;   // ^D
        modes.c_cc[VERASE] = 0x7f; // DEL
        modes.c_cc[VKILL] = 0x15;  // ^U
        modes.c_cc[VEOL] = _POSIX_VDISABLE;
        modes.c_cc[VEOL2] = _POSIX_VDISABLE;
        return tcsetattr(fd, TCSANOW, &modes) == 0;
    }

    [[noreturn]] void exec() {
        close(to_);
        if (from_ != to_)
            close(from_);
        exec_command(target_command({EARNINGS_PROGRAM}));
        _exit(127);
    }

    int to_ = -1, from_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::chrono::steady_clock::time_point started_{};
    std::string shown_;
};

// The terminal echoes what is typed and shows each line end as CR LF.
TEST_F(Conversation, AtATerminalEachQuestionShowsBeforeItsAnswerIsTyped) {
    ASSERT_NO_FATAL_FAILURE(start_on_terminal());
    ASSERT_EQ(shown_until(first_prompt), first_prompt) << "the first question is not shown";

    // An empty line answers nothing: the same question stands, and the next line answers it.
    type("\n");
    type("40\n");
    const std::string asked = first_prompt + "\r\n40\r\n" + second_prompt;
    ASSERT_EQ(shown_until(asked), asked);

    type("12.5\n");
    const std::string all = asked + "12.5\r\n" + result_text + "500\r\n";
    EXPECT_EQ(shown_until(all), all);
    EXPECT_EQ(exit_status(), 0);
}

// An end of file typed inside an answer ends it, and the dialogue with it: the program does not
// read the terminal again, though a terminal can go on after an end of file. The first ^D hands
// over "40" without a line end, the second is the end of file.
TEST_F(Conversation, AtATerminalAnEndOfFileEndsTheDialogue) {
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(false)); // BSD terminals echo ^D as ^D\b\b
    ASSERT_EQ(shown_until(first_prompt), first_prompt) << "the first question is not shown";
    type("40\x04\x04");
    const std::string all = prompts + diagnostic("pay per hour", "no answer", "\r\n");
    ASSERT_EQ(shown_until(all), all);
    EXPECT_EQ(exit_status(), 1);
}

// Nothing flushes a pipe but the program itself, so this shows that each prompt is flushed
// before the program waits for its answer.
TEST_F(Conversation, ThroughPipesEachQuestionShowsBeforeItsAnswerIsSent) {
    ASSERT_NO_FATAL_FAILURE(start_on_pipes());
    ASSERT_EQ(shown_until(first_prompt), first_prompt) << "the first question is not shown";
    type("40\n");
    ASSERT_EQ(shown_until(prompts), prompts);
    type("12.5\n");
    const std::string all = prompts + result_text + "500\n";
    EXPECT_EQ(shown_until(all), all);
    EXPECT_EQ(exit_status(), 0);
}

} // namespace
} // namespace earnings_test
