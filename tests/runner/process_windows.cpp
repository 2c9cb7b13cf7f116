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
#include <utility>
#include <vector>

namespace earnings_test {

// Windows starts a process slowly, and wine, as an emulator, more slowly still.
std::chrono::milliseconds run_deadline() { return std::chrono::seconds(40); }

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

// A copy of `handle` that the program inherits. Only the copies are inheritable, and each is
// closed once the program has started, so that no other program keeps a pipe open.
Handle inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(),
                                              &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return Handle();
    return Handle(copy, "DuplicateHandle");
}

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

void rewind(HANDLE handle) {
    if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        fail("SetFilePointer");
}

// Standard error goes to a pipe in message mode, where each read returns what one write wrote, so
// that the test sees how the program cut up its output, and so may standard output. The reading
// end is this process's.
std::pair<Handle, Handle> message_pipe() {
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

std::string read_all(HANDLE file) {
    rewind(file);
    std::string text;
    char buffer[65536];
    for (DWORD n = 0; ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        text.append(buffer, n);
    return text;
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

} // namespace

Result run(const Invocation &how) {
    if (!how.command.empty() || how.err_reader_closed)
        throw std::invalid_argument("on Windows, only the built program, with standard error read");
    Handle in = temporary_file(), out = temporary_file();
    if (how.in != Stdin::streamed && !write_all(in.get(), how.input.data(), how.input.size()))
        fail("writing the input");
    rewind(in.get());

    Handle opened_in, opened_out; // where the program's stream is not one of the files
    Handle stream_writer;         // for Stdin::streamed
    Handle out_reader;            // for Stdout::packets
    HANDLE stdin_handle = nullptr, stdout_handle = nullptr;
    switch (how.in) {
    case Stdin::file: stdin_handle = in.get(); break;
    case Stdin::descriptor:
        stdin_handle = reinterpret_cast<HANDLE>(_get_osfhandle(how.descriptor));
        break;
    case Stdin::closed: break;
    case Stdin::directory:
        opened_in = Handle(CreateFileW(L".", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                           "opening a directory");
        stdin_handle = opened_in.get();
        break;
    case Stdin::stalled: throw std::invalid_argument("Windows has no non-blocking pipes");
    case Stdin::streamed: {
        HANDLE reader = nullptr, writer = nullptr;
        if (!CreatePipe(&reader, &writer, nullptr, 0))
            fail("CreatePipe");
        opened_in = Handle(reader, "CreatePipe");
        stream_writer = Handle(writer, "CreatePipe");
        stdin_handle = opened_in.get();
        break;
    }
    }
    switch (how.out) {
    case Stdout::captured: stdout_handle = out.get(); break;
    case Stdout::packets: {
        auto [reader, writer] = message_pipe();
        out_reader = std::move(reader);
        opened_out = std::move(writer);
        stdout_handle = opened_out.get();
        break;
    }
    case Stdout::closed: break;
    case Stdout::reader_closed: {
        HANDLE reader = nullptr, writer = nullptr;
        if (!CreatePipe(&reader, &writer, nullptr, 0))
            fail("CreatePipe");
        CloseHandle(reader);
        opened_out = Handle(writer, "CreatePipe");
        stdout_handle = opened_out.get();
        break;
    }
    case Stdout::full:
    case Stdout::limited:
    case Stdout::reader_leaves:
        throw std::invalid_argument("Windows has no /dev/full, file limits or pipes of a set size");
    }
    auto [err_reader, err_writer] = message_pipe();

    Handle child_in = inheritable(stdin_handle), child_out = inheritable(stdout_handle),
           child_err = inheritable(err_writer.get());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in.get();
    startup.hStdOutput = child_out.get();
    startup.hStdError = child_err.get();

    const std::wstring program = windows_path(EARNINGS_PROGRAM);
    std::wstring command = quoted(program);
    for (const std::string &arg : how.args)
        command += L" " + quoted(widened(arg));
    PROCESS_INFORMATION process{};
    {
        const Environment environment(how.environment);
        if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
            fail("CreateProcess " + std::string(EARNINGS_PROGRAM));
    }
    const Handle process_handle(process.hProcess, "CreateProcess"),
        thread(process.hThread, "CreateProcess");
    Watchdog watchdog(process_handle.get());
    child_in.reset();
    child_out.reset();
    child_err.reset();
    err_writer.reset();
    opened_in.reset();
    opened_out.reset();

    Result result{"", "", 0, std::vector<std::string>(), std::nullopt, -1};
    // The streamed input goes out as the program takes it. The peak is read once the program has
    // asked its first question, so that it has started, and before the tail goes, while it still
    // waits for the end of its answers: wine keeps no figures for a process that has ended.
    if (stream_writer.get() != nullptr) {
        LARGE_INTEGER size{};
        while (how.peak && WaitForSingleObject(process_handle.get(), 1) == WAIT_TIMEOUT &&
               GetFileSizeEx(out.get(), &size) &&
               size.QuadPart < static_cast<LONGLONG>(first_prompt.size())) {
        }
        bool taken = write_all(stream_writer.get(), how.input.data(), how.input.size());
        const std::string block(65536, how.fill);
        for (std::size_t left = how.fill_count; taken && left > 0;) {
            const std::size_t n = std::min(left, block.size());
            taken = write_all(stream_writer.get(), block.data(), n);
            left -= n;
        }
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (how.peak && taken &&
            GetProcessMemoryInfo(process_handle.get(), &counters, sizeof counters))
            result.peak_kib = static_cast<long>(counters.PeakWorkingSetSize / 1024);
        if (taken)
            write_all(stream_writer.get(), how.tail.data(), how.tail.size());
        stream_writer.reset();
    }
    // The program writes a few lines at most, which the pipes hold until they are read, so one
    // can be read to its end before the other.
    read_messages(err_reader.get(), result.err, *result.err_writes, "reading standard error");
    if (how.out == Stdout::packets) {
        result.out_writes.emplace();
        read_messages(out_reader.get(), result.out, *result.out_writes, "reading standard output");
    }
    watchdog.wait(how.in == Stdin::streamed ? "the program did not take its input and end"
                                            : "the program did not end");

    DWORD code = 0;
    if (!GetExitCodeProcess(process_handle.get(), &code))
        fail("waiting for the program");
    if (how.out != Stdout::packets)
        result.out = read_all(out.get());
    result.status = static_cast<int>(code);
    return result;
}

} // namespace earnings_test
