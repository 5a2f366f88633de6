// Runs a program with CreateProcessW: the command line quoted as the C runtime splits it,
// standard input from NUL (or a file), standard output to a temporary file, standard error
// through a pipe read on a thread while it runs. The program runs in a job object, so
// whatever it leaves running is ended with it.

#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cwctype>
#include <map>

namespace tallow::clitest {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// `arg` as one argument of a command line, by the rules the C runtime's parser (and
// CommandLineToArgvW) undoes: quotes around anything empty or holding blanks or quotes,
// backslashes doubled only where a quote follows them.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return text;
}

// The inherited environment with `env` added ("NAME=value"; an empty value removes NAME),
// as a sorted environment block. Names compare without case, as Windows does.
std::wstring environmentBlock(const std::vector<std::string>& env) {
    std::map<std::wstring, std::wstring> vars;  // upper-cased name -> "Name=value"
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (const wchar_t* p = inherited; *p; p += wcslen(p) + 1) {
            const std::wstring entry = p;
            // Entries such as "=C:=C:\dir" keep the folder of each drive: kept as they are.
            const std::size_t eq = entry.find(L'=', 1);
            vars[upper(entry.substr(0, eq))] = entry;
        }
        FreeEnvironmentStringsW(inherited);
    }
    std::vector<std::string> all{"LC_ALL=C.UTF-8", "LANGUAGE="};
    all.insert(all.end(), env.begin(), env.end());
    for (const std::string& e : all) {
        const std::wstring entry = wide(e);
        const std::size_t eq = entry.find(L'=');
        if (eq == std::wstring::npos) continue;
        const std::wstring key = upper(entry.substr(0, eq));
        if (eq + 1 == entry.size()) vars.erase(key);
        else vars[key] = entry;
    }
    std::wstring block;
    for (const auto& [key, entry] : vars) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset() {
        if (h) CloseHandle(h);
        h = nullptr;
    }
};

HANDLE inheritable(HANDLE h) {
    if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

struct ErrReader {
    HANDLE pipe;
    std::string text;
};

DWORD WINAPI readErr(void* param) {
    auto* reader = static_cast<ErrReader*>(param);
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(reader->pipe, buf, sizeof buf, &n, nullptr) && n > 0) reader->text.append(buf, n);
    return 0;
}

std::string systemMessage(DWORD code) {
    return "system error " + std::to_string(code);
}

RunResult start(const std::string& program, const std::vector<std::string>& args, const std::string* input,
                const std::vector<std::string>& env, const std::string& workDir) {
    RunResult result;
    SECURITY_ATTRIBUTES noInherit{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};

    Handle in(input ? CreateFileW(wide(*input).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &noInherit,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                    : CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &noInherit, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.h) {
        ADD_FAILURE() << "cannot open the standard input for " << program << ": " << systemMessage(GetLastError());
        return result;
    }

    wchar_t tempDir[MAX_PATH + 1];
    wchar_t outName[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, tempDir) || !GetTempFileNameW(tempDir, L"tlm", 0, outName)) {
        ADD_FAILURE() << "cannot make a temporary file: " << systemMessage(GetLastError());
        return result;
    }
    // Gone once the last handle to it closes, the program's included.
    Handle out(CreateFileW(outName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &noInherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!out.h) {
        ADD_FAILURE() << "cannot open a temporary file: " << systemMessage(GetLastError());
        return result;
    }

    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!CreatePipe(&errRead, &errWrite, &noInherit, 0)) {
        ADD_FAILURE() << "cannot make a pipe: " << systemMessage(GetLastError());
        return result;
    }
    Handle errReadOwner(errRead);
    Handle errWriteOwner(errWrite);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(in.h);
    startup.hStdOutput = inheritable(out.h);
    startup.hStdError = inheritable(errWrite);

    std::wstring commandLine = quoted(wide(program));
    for (const std::string& a : args) commandLine += L" " + quoted(wide(a));
    std::wstring environment = environmentBlock(env);

    // A job ends what the program leaves running, as a process group does elsewhere.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (job.h) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | CREATE_NO_WINDOW,
                                        environment.data(), workDir.empty() ? nullptr : wide(workDir).c_str(),
                                        &startup, &process);
    const DWORD startError = GetLastError();
    errWriteOwner.reset();  // only the program holds the writing end now
    in.reset();
    if (!started) {
        // As a POSIX shell reports a program it cannot run.
        result.exitCode = 127;
        result.err = program + ": cannot start: " + systemMessage(startError);
        return result;
    }
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    if (job.h) AssignProcessToJobObject(job.h, process.hProcess);
    ResumeThread(process.hThread);

    ErrReader reader{errRead, {}};
    Handle readerThread(CreateThread(nullptr, 0, readErr, &reader, 0, nullptr));
    if (!readerThread.h) std::abort();

    WaitForSingleObject(process.hProcess, INFINITE);
    if (job.h) TerminateJobObject(job.h, 1);
    if (WaitForSingleObject(readerThread.h, static_cast<DWORD>(kStderrDrainLimit.count() * 1000)) != WAIT_OBJECT_0) {
        ADD_FAILURE() << program << ": standard error still open " << kStderrDrainLimit.count()
                      << " s after the program ended";
        CancelSynchronousIo(readerThread.h);
        WaitForSingleObject(readerThread.h, INFINITE);
    }
    result.err = reader.text;

    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // An exception's status (0xC...) is how Windows reports a crash.
    result.exitCode = (code & 0xC0000000u) == 0xC0000000u ? -1 : static_cast<int>(code);

    LARGE_INTEGER zero{};
    SetFilePointerEx(out.h, zero, nullptr, FILE_BEGIN);
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(out.h, buf, sizeof buf, &n, nullptr) && n > 0) result.out.append(buf, n);
    return result;
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::function<bool()>& inChild) {
    if (inChild) {
        ADD_FAILURE() << "a step in the child before " << program
                      << " starts needs a forked child: the test should have skipped here";
        return {};
    }
    return start(program, args, nullptr, env, {});
}

RunResult launch(const Launch& what) {
    return start(what.program, what.args, what.input.empty() ? nullptr : &what.input, what.env, what.workDir);
}

namespace {

// Wine's own conversions between its Windows names and the build machine's file names, in
// kernel32 under Wine only. Both return memory of the process heap.
using ToUnix = char*(CDECL*)(const wchar_t*);
using ToDos = wchar_t*(CDECL*)(const char*);

ToUnix toUnixName() {
    return reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}
ToDos toDosName() {
    return reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
}

std::string unixName(const std::filesystem::path& path) {
    char* name = toUnixName()(path.wstring().c_str());
    if (!name) return {};
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::string dosName(const std::string& unixPath) {
    wchar_t* name = toDosName()(unixPath.c_str());
    if (!name) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), n, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

bool buildMachineProgramsReachable() { return toUnixName() && toDosName(); }

// Wine starts a program of the build machine without its standard handles and without
// reporting when it ends or how: a shell of the build machine redirects them to files and
// writes the exit status last, which is waited for.
RunResult runBuildMachineProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input) {
    RunResult result;
    if (!buildMachineProgramsReachable()) {
        ADD_FAILURE() << program << ": programs of the build machine are reachable only under Wine";
        return result;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path() /
                         (L"tallowmere-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()));
    fs::create_directories(dir, ec);
    for (const char* name : {"out", "err"}) std::ofstream(dir / name, std::ios::binary);
    const std::string shell = dosName("/bin/sh");
    std::vector<std::string> shellArgs{
        "-c",
        "in=$1 out=$2 err=$3 status=$4; shift 4; \"$@\" <\"$in\" >\"$out\" 2>\"$err\"; "
        "echo $? >\"$status.part\" && mv \"$status.part\" \"$status\"",
        "sh", input.empty() ? std::string("/dev/null") : unixName(fs::path(wide(input))), unixName(dir / "out"), unixName(dir / "err"), unixName(dir) + "/status",
        program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    const RunResult started = start(shell, shellArgs, nullptr, {}, {});
    if (started.exitCode == 127 && !started.err.empty()) {
        fs::remove_all(dir, ec);
        return started;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(dir / "status", ec)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << program << " did not end within 120 s";
            fs::remove_all(dir, ec);
            return result;
        }
        Sleep(20);
    }
    const std::string status = fileText(dir / "status");
    result.exitCode = std::atoi(status.c_str());
    result.out = fileText(dir / "out");
    result.err = fileText(dir / "err");
    fs::remove_all(dir, ec);
    return result;
}

std::string buildMachinePath(const std::string& path) {
    return buildMachineProgramsReachable() ? unixName(std::filesystem::path(wide(path))) : path;
}

// Forking steps and POSIX devices do not exist here: the tests that need them skip first.
std::function<bool()> outputToTerminal() { return [] { return false; }; }
std::function<bool()> inputThroughPipe(const std::string&) { return [] { return false; }; }

RunResult runWithBrokenOutput(bool, const std::string& program, const std::vector<std::string>&) {
    ADD_FAILURE() << program << ": a full device and a closed pipe need POSIX: the test should have skipped here";
    return {};
}

}  // namespace tallow::clitest
