#include "process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

class FileActions {
  public:
    FileActions() { check(posix_spawn_file_actions_init(&actions_), "init"); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;

    void dup(int from, int to) {
        check(posix_spawn_file_actions_adddup2(&actions_, from, to), "dup2");
    }
    void open(int fd, const char *path, int flags) {
        check(posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0), "open");
    }
    void close(int fd) { check(posix_spawn_file_actions_addclose(&actions_, fd), "close"); }
    const posix_spawn_file_actions_t *get() const { return &actions_; }

  private:
    static void check(int error, const char *what) {
        if (error != 0)
            fail(std::string("posix_spawn_file_actions_") + what, error);
    }
    posix_spawn_file_actions_t actions_;
};

} // namespace

Result run(const Invocation &how) {
    File in = temporary_file(), out = temporary_file(), err = temporary_file();
    if (std::fwrite(how.input.data(), 1, how.input.size(), in.get()) != how.input.size() ||
        std::fflush(in.get()) != 0)
        fail("writing the input");
    std::rewind(in.get());

    File widowed; // the writing end of a pipe whose reader is gone before the program writes
    if (how.out == Stdout::widowed) {
        int ends[2];
        if (pipe(ends) != 0)
            fail("pipe");
        close(ends[0]);
        widowed.reset(fdopen(ends[1], "w"));
    }

    FileActions actions;
    switch (how.in) {
    case Stdin::file: actions.dup(fileno(in.get()), 0); break;
    case Stdin::closed: actions.close(0); break;
    case Stdin::directory: actions.open(0, "/", O_RDONLY | O_DIRECTORY); break;
    }
    switch (how.out) {
    case Stdout::captured: actions.dup(fileno(out.get()), 1); break;
    case Stdout::full: actions.open(1, "/dev/full", O_WRONLY); break;
    case Stdout::closed: actions.close(1); break;
    case Stdout::widowed: actions.dup(fileno(widowed.get()), 1); break;
    }
    actions.dup(fileno(err.get()), 2);

    std::string program = EARNINGS_PROGRAM;
    std::vector<char *> argv{program.data()};
    std::vector<std::string> args = how.args;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Whatever the test runner does with SIGPIPE, the program starts with its default, as it
    // does from a shell.
    posix_spawnattr_t attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    const int error =
        posix_spawn(&pid, program.c_str(), actions.get(), &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        fail("posix_spawn " + program, error);
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");

    return {contents(out.get()), contents(err.get()),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

} // namespace earnings_test
