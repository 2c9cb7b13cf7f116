// SPDX-License-Identifier: MIT
// The process runner on Windows: CreateProcess, with files and pipes as the three standard
// streams, and the exit code.
#include "process.hpp"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace earnings_test {

// Windows starts a process slowly, and wine, as an emulator, more slowly still.
std::chrono::milliseconds run_deadline() { return std::chrono::seconds(40); }

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The C runtime's names for the POSIX calls, which take int counts.
std::int64_t seek(int fd, std::int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }

bool put(int fd, const std::string &text) {
    return _write(fd, text.data(), static_cast<unsigned int>(text.size())) ==
           static_cast<int>(text.size());
}

void close_descriptor(int fd) { _close(fd); }

// A write that a pipe cannot hold waits for a reader, and how much a pipe holds is the system's
// choice: only a text far smaller than any pipe is written.
int filled_pipe(const std::string &text) {
    int ends[2];
    if (text.size() > 4096 || _pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) != 0)
        return -1;
    const bool filled = put(ends[1], text);
    _close(ends[1]);
    if (!filled) {
        _close(ends[0]);
        return -1;
    }
    return ends[0];
}

namespace {

[[noreturn]] void fail(const std::string &what, DWORD error = GetLastError()) {
    throw std::runtime_error(what + ": Windows error " + std::to_string(error));
}

// A handle that the test opens for the program, closed again once the program has it.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle, const char *what) : handle_(handle) {
        if (handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr)
            fail(what);
    }
    Handle(Handle &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle &operator=(Handle &&other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    void reset() {
        if (handle_ != nullptr)
            CloseHandle(std::exchange(handle_, nullptr));
    }

  private:
    HANDLE handle_ = nullptr;
};

// A temporary file that goes when its handle closes.
Handle temporary_file() {
    wchar_t directory[MAX_PATH + 1], path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"ear", 0, path) == 0)
        fail("GetTempFileName");
    return Handle(CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr),
                  "CreateFile");
}

// Writes all of `text`, or as much as a reader takes before it leaves; tells which.
bool write_all(HANDLE handle, const char *text, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        DWORD wrote = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 20));
        if (!WriteFile(handle, text + done, part, &wrote, nullptr))
            return false;
        done += wrote;
    }
    return true;
}

void rewind(HANDLE handle) {
    if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        fail("SetFilePointer");
}

// The two ends of a pipe, the reading end first. Standard error goes to a pipe of packets, a named
// pipe in message mode, where each read returns what one write wrote, so that the test sees how
// the program cut up its output; and so may standard output.
std::pair<Handle, Handle> pipe_ends(bool packets = false) {
    if (!packets) {
        HANDLE reader = nullptr, writer = nullptr;
        if (!CreatePipe(&reader, &writer, nullptr, 0))
            fail("CreatePipe");
        return {Handle(reader, "CreatePipe"), Handle(writer, "CreatePipe")};
    }
    static unsigned long made = 0;
    const std::wstring name = L"\\\\.\\pipe\\earnings-test-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++made);
    Handle reader(CreateNamedPipeW(name.c_str(),
                                   PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0,
                                   65536, 0, nullptr),
                  "CreateNamedPipe");
    Handle writer(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  "opening the pipe");
    return {std::move(reader), std::move(writer)};
}

// The tests are built with the build tree's paths. Under wine these are Unix paths, which wine
// turns into its own, where a path of Windows is taken as it is.
std::wstring windows_path(const char *path) {
    using Convert = wchar_t *(CDECL *)(const char *);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = path[0] == '/' && kernel != nullptr
                              ? GetProcAddress(kernel, "wine_get_dos_file_name")
                              : nullptr;
    if (found != nullptr) {
        Convert convert = nullptr;
        static_assert(sizeof convert == sizeof found);
        std::memcpy(&convert, &found, sizeof convert);
        if (wchar_t *converted = convert(path)) {
            std::wstring windows = converted;
            HeapFree(GetProcessHeap(), 0, converted);
            return windows;
        }
    }
    std::wstring windows;
    for (const char *c = path; *c != '\0'; ++c)
        windows += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return windows;
}

// An argument as the C runtime's parser reads it back: in quotes, with each quote and the
// backslashes before it, or before the closing quote, doubled up and escaped.
std::wstring quoted(const std::wstring &argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

std::wstring widened(const std::string &text) {
    return std::wstring(text.begin(), text.end()); // the tests' names and values are ASCII
}

// The environment variables given, set for the program and put back as they were after it.
class Environment {
  public:
    explicit Environment(const std::vector<std::pair<std::string, std::string>> &variables) {
        for (const auto &[name, value] : variables) {
            const std::wstring wide = widened(name);
            const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
            std::wstring old(size, L'\0');
            const bool was_set =
                size > 0 && GetEnvironmentVariableW(wide.c_str(), old.data(), size) == size - 1;
            old.resize(was_set ? size - 1 : 0);
            saved_.push_back({wide, std::move(old), was_set});
            SetEnvironmentVariableW(wide.c_str(), widened(value).c_str());
        }
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    ~Environment() {
        for (const Saved &saved : saved_)
            SetEnvironmentVariableW(saved.name.c_str(),
                                    saved.was_set ? saved.value.c_str() : nullptr);
    }

  private:
    struct Saved {
        std::wstring name, value;
        bool was_set;
    };
    std::vector<Saved> saved_;
};

// ---- Setting up the streams ----------------------------------------------------------------

// The program's standard streams as an invocation asks for them: what it gets, and the ends that
// the runner keeps to feed it and read it.
struct Streams {
    Handle in_file = temporary_file();  // for Stdin::file
    Handle out_file = temporary_file(); // for Stdout::captured
    // The program's standard input and output: a handle of one of these, or of the test's, or
    // none.
    HANDLE in = nullptr, out = nullptr;
    // The program's own ends, of which it inherits copies: this process closes them once the
    // program has started, so that each pipe ends when the program does.
    Handle program_in, program_out, program_err;
    // The runner's ends.
    Handle stream_writer; // for Stdin::streamed
    Handle out_reader;    // for Stdout::packets
    Handle err_reader;
};

void set_up_input(const Invocation &how, Streams &s) {
    if (how.in != Stdin::streamed) {
        if (!write_all(s.in_file.get(), how.input.data(), how.input.size()))
            fail("writing the input");
        rewind(s.in_file.get());
    }
    switch (how.in) {
    case Stdin::file: s.in = s.in_file.get(); return;
    case Stdin::descriptor: s.in = reinterpret_cast<HANDLE>(_get_osfhandle(how.descriptor)); return;
    case Stdin::closed: return;
    case Stdin::directory:
        s.program_in =
            Handle(CreateFileW(L".", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                   "opening a directory");
        break;
    case Stdin::stalled: throw std::invalid_argument("Windows has no non-blocking pipes");
    case Stdin::streamed: std::tie(s.program_in, s.stream_writer) = pipe_ends(); break;
    }
    s.in = s.program_in.get();
}

void set_up_output(const Invocation &how, Streams &s) {
    switch (how.out) {
    case Stdout::captured: s.out = s.out_file.get(); return;
    case Stdout::packets: std::tie(s.out_reader, s.program_out) = pipe_ends(true); break;
    case Stdout::closed: return;
    case Stdout::reader_closed: s.program_out = pipe_ends().second; break; // the reader closes here
    case Stdout::full:
    case Stdout::limited:
    case Stdout::reader_leaves:
        throw std::invalid_argument("Windows has no /dev/full, file limits or pipes of a set size");
    }
    s.out = s.program_out.get();
}

Streams set_up_streams(const Invocation &how) {
    Streams s;
    set_up_input(how, s);
    set_up_output(how, s);
    std::tie(s.err_reader, s.program_err) = pipe_ends(true);
    return s;
}

// ---- Starting the program ------------------------------------------------------------------

// Ends the program once the run's deadline has passed, so that every wait for it, and every read
// and write on its pipes, comes to an end; the runner then fails the test.
class Watchdog {
  public:
    explicit Watchdog(HANDLE process)
        : process_(process), thread_([this] {
              const auto wait = static_cast<DWORD>(run_deadline().count());
              if (WaitForSingleObject(process_, wait) == WAIT_TIMEOUT) {
                  fired_ = true;
                  TerminateProcess(process_, 1);
              }
          }) {}
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    ~Watchdog() {
        if (thread_.joinable()) {
            TerminateProcess(process_, 1);
            thread_.join();
        }
    }
    // Waits for the program to end; fails the test if the watchdog had to end it.
    void wait(const char *waited_for) {
        WaitForSingleObject(process_, INFINITE);
        thread_.join();
        if (fired_) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(run_deadline()).count();
            throw std::runtime_error(std::string(waited_for) + " within " +
                                     std::to_string(seconds) + " s");
        }
    }

  private:
    HANDLE process_;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// The program, and the watchdog that ends it at its deadline.
class Child {
  public:
    explicit Child(const PROCESS_INFORMATION &started)
        : process_(started.hProcess, "CreateProcess"), thread_(started.hThread, "CreateProcess"),
          watchdog_(process_.get()) {}

    HANDLE process() const { return process_.get(); }
    // Waits for the program to end and returns its exit code; fails the test, saying what was
    // waited for, if the watchdog had to end it.
    int reap(const char *waited_for) {
        watchdog_.wait(waited_for);
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.get(), &code))
            fail("waiting for the program");
        return static_cast<int>(code);
    }

  private:
    Handle process_, thread_;
    Watchdog watchdog_; // ends the program, if it must, before the handles close
};

// What to start: the built program, as a path of Windows, and the command line that names it
// with the arguments.
struct Command {
    std::wstring program;
    std::wstring line;
};

Command command_for(const Invocation &how) {
    Command command{windows_path(EARNINGS_PROGRAM), L""};
    command.line = quoted(command.program);
    for (const std::string &arg : how.args)
        command.line += L" " + quoted(widened(arg));
    return command;
}

// A copy of `handle` that the program inherits. Only the copies are inheritable, and each is
// closed once the program has started, so that no other program keeps a pipe open.
Handle inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(),
                                              &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return Handle();
    return Handle(copy, "DuplicateHandle");
}

// Starts `command` with the streams and the environment set up for it, and closes this process's
// handles of the program's ends.
Child start(Command command, const Invocation &how, Streams &s) {
    const Handle child_in = inheritable(s.in), child_out = inheritable(s.out),
                 child_err = inheritable(s.program_err.get());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in.get();
    startup.hStdOutput = child_out.get();
    startup.hStdError = child_err.get();
    PROCESS_INFORMATION started{};
    {
        const Environment environment(how.environment);
        if (!CreateProcessW(command.program.c_str(), command.line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started))
            fail("CreateProcess " + std::string(EARNINGS_PROGRAM));
    }
    s.program_in.reset();
    s.program_out.reset();
    s.program_err.reset();
    return Child(started);
}

// ---- Feeding and reading it ----------------------------------------------------------------

// Where the peak is measured: waits until the program has asked its first question, so that it
// has started, before any of its input goes.
void wait_until_asked(const Child &child, const Streams &s) {
    LARGE_INTEGER size{};
    while (WaitForSingleObject(child.process(), 1) == WAIT_TIMEOUT &&
           GetFileSizeEx(s.out_file.get(), &size) &&
           size.QuadPart < static_cast<LONGLONG>(first_prompt.size())) {
    }
}

// The input of Stdin::streamed, written as the program takes it. The peak is read before the tail
// goes, while the program still waits for the end of its answers: wine keeps no figures for a
// process that has ended.
void stream(const Child &child, Streams &s, const Invocation &how, Result &result) {
    if (how.peak)
        wait_until_asked(child, s);
    bool taken = write_all(s.stream_writer.get(), how.input.data(), how.input.size());
    const std::string block(65536, how.fill);
    for (std::size_t left = how.fill_count; taken && left > 0;) {
        const std::size_t n = std::min(left, block.size());
        taken = write_all(s.stream_writer.get(), block.data(), n);
        left -= n;
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (how.peak && taken && GetProcessMemoryInfo(child.process(), &counters, sizeof counters))
        result.peak_kib = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    if (taken)
        write_all(s.stream_writer.get(), how.tail.data(), how.tail.size());
    s.stream_writer.reset();
}

// Reads a message pipe to its end, once the program has closed it: all of it, and each message.
void read_messages(HANDLE pipe, std::string &all, std::vector<std::string> &messages,
                   const char *what) {
    char buffer[65536];
    bool whole = true; // the last read ended a message
    for (;;) {
        DWORD n = 0;
        const bool read = ReadFile(pipe, buffer, sizeof buffer, &n, nullptr);
        const DWORD error = read ? ERROR_SUCCESS : GetLastError();
        if (!read && error != ERROR_MORE_DATA) {
            if (error == ERROR_BROKEN_PIPE)
                return;
            fail(what, error);
        }
        all.append(buffer, n);
        if (whole)
            messages.emplace_back();
        messages.back().append(buffer, n);
        whole = read;
    }
}

// The streamed input goes out first; then standard error, and standard output where it is a
// pipe, are read to their ends. The program writes a few lines at most, which the pipes hold
// until they are read, so one can be read to its end before the other.
Result feed_and_read(const Child &child, Streams &s, const Invocation &how) {
    Result result{"", "", 0, std::vector<std::string>(), std::nullopt, -1};
    if (s.stream_writer.get() != nullptr)
        stream(child, s, how, result);
    read_messages(s.err_reader.get(), result.err, *result.err_writes, "reading standard error");
    if (how.out == Stdout::packets) {
        result.out_writes.emplace();
        read_messages(s.out_reader.get(), result.out, *result.out_writes,
                      "reading standard output");
    }
    return result;
}

// ---- Collecting the result -----------------------------------------------------------------

std::string read_all(HANDLE file) {
    rewind(file);
    std::string text;
    char buffer[65536];
    for (DWORD n = 0; ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        text.append(buffer, n);
    return text;
}

// The exit code, and standard output where it went to a file.
void collect(Child &child, const Streams &s, const Invocation &how, Result &result) {
    result.status =
        child.reap(how.in == Stdin::streamed ? "the program did not take its input and end"
                                             : "the program did not end");
    if (how.out != Stdout::packets)
        result.out = read_all(s.out_file.get());
}

} // namespace

Result run(const Invocation &how) {
    if (!how.command.empty() || how.err_reader_closed)
        throw std::invalid_argument("on Windows, only the built program, with standard error read");
    Streams streams = set_up_streams(how);
    Child child = start(command_for(how), how, streams);
    Result result = feed_and_read(child, streams, how);
    collect(child, streams, how, result);
    return result;
}

} // namespace earnings_test
