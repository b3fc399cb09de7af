#pragma once
// What the fleet tests do as the fleet's client: the plug-in loaded the way
// the manager loads it, runs through the executor, commands run on a server
// with the client's own key, and the rows of a listing. Header-only, for
// every fleet test of the host.

#include "HostTestSupport.h"
#include "NetConnectUnit.h"
#include "PluginExecuteUnit.h"
#include "vantor/ActionPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tslssh {

inline std::string ProgramFolder()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string program(path, n > 0 ? static_cast<size_t>(n) : 0);
    return program.substr(0, program.rfind('/'));
}

// Vantor.so through its five functions, as the manager's worker uses it.
class TVantor {
public:
    TVantor()
    {
        hLibrary = ::dlopen((ProgramFolder() + "/Plugins/Actions/Vantor.so").c_str(),
                            RTLD_NOW | RTLD_LOCAL);
        if (!hLibrary)
            return;
        Init = reinterpret_cast<void* (*)(const char*)>(::dlsym(hLibrary, "RequestInit"));
        SetValue = reinterpret_cast<void (*)(void*, const char*, const char*)>(
            ::dlsym(hLibrary, "RequestSetValue"));
        Execute = reinterpret_cast<int (*)(void*, const char*, const char**)>(
            ::dlsym(hLibrary, "RequestExecute"));
        Clear = reinterpret_cast<void (*)(void*)>(::dlsym(hLibrary, "RequestClear"));
        Free = reinterpret_cast<void (*)(void*)>(::dlsym(hLibrary, "RequestFree"));
    }
    ~TVantor()
    {
        if (hLibrary)
            ::dlclose(hLibrary);
    }
    bool Loaded() const { return Init && SetValue && Execute && Clear && Free; }

    // One request on a fresh handle: the answer text.
    std::string Run(const std::string& Computer, const std::string& Action,
                    const std::vector<std::pair<std::string, std::string>>& Values = {})
    {
        void* handle = Init(Computer.c_str());
        Clear(handle);
        for (const auto& [name, value] : Values)
            SetValue(handle, name.c_str(), value.c_str());
        const char* output = nullptr;
        Execute(handle, Action.c_str(), &output);
        std::string answer = output ? output : "";
        Free(handle);
        return answer;
    }

    // Several requests on one handle, as a worker runs them: the answers.
    std::vector<std::string>
    RunAll(const std::string& Computer, const std::string& Action,
           const std::vector<std::vector<std::pair<std::string, std::string>>>& Requests)
    {
        std::vector<std::string> answers;
        void* handle = Init(Computer.c_str());
        for (const auto& values : Requests) {
            Clear(handle);
            for (const auto& [name, value] : values)
                SetValue(handle, name.c_str(), value.c_str());
            const char* output = nullptr;
            Execute(handle, Action.c_str(), &output);
            answers.push_back(output ? output : "");
        }
        Free(handle);
        return answers;
    }

private:
    void* hLibrary = nullptr;
    void* (*Init)(const char*) = nullptr;
    void (*SetValue)(void*, const char*, const char*) = nullptr;
    int (*Execute)(void*, const char*, const char**) = nullptr;
    void (*Clear)(void*) = nullptr;
    void (*Free)(void*) = nullptr;
};

// The request value a worker sets for a computer opened as User.
inline std::pair<std::string, std::string> Account(const std::string& User)
{
    return {VANTOR_VALUE_REMOTE_ACCOUNT, User};
}

struct TRow {
    std::string Computer, Name, Pid, Session, User;
};

// The fields of a row: a name with a comma, quote or backslash comes quoted,
// with \" and \\ inside.
inline std::vector<std::string> Fields(const std::string& Line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < Line.size(); ++i) {
        const char c = Line[i];
        if (quoted && c == '\\' && i + 1 < Line.size())
            fields.back() += Line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

inline std::vector<TRow> Rows(const std::string& Listing)
{
    std::vector<TRow> rows;
    std::istringstream in(Listing);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> f = Fields(line);
        EXPECT_EQ(f.size(), 5u) << line;
        f.resize(5);
        rows.push_back({f[0], f[1], f[2], f[3], f[4]});
    }
    return rows;
}

inline const TRow* FindPid(const std::vector<TRow>& Rows, const std::string& Pid)
{
    for (const TRow& row : Rows)
        if (row.Pid == Pid)
            return &row;
    return nullptr;
}

inline const char kHeader[] = "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n";

// A success: the listing, which no failure text precedes (a process may well
// be called "ERROR:" on a busy machine).
inline bool IsListing(const std::string& Answer)
{
    const std::string header = kHeader;
    return Answer.rfind(header, 0) == 0 && Answer.compare(header.size(), 7, "ERROR: ") != 0;
}

inline std::string OpenFailure(int Code)
{
    return " ERROR: Could not open connection to server (" + std::to_string(Code) + ")";
}

inline std::string ReadWhole(const std::string& Path)
{
    // A file of /proc whose process ends while it is read fails the read,
    // which a stream turns into an exception: it reads as what came before.
    std::string text;
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// A local ssh into SRV1 with the client's own key, running Command there;
// its first output line is what the command printed first.
class TRemoteCommand {
public:
    TRemoteCommand(const std::string& Command, bool bTerminal,
                   const std::string& Destination = "SRV1")
    {
        int out[2];
        ::pipe(out);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            int devnull = ::open("/dev/null", O_RDONLY);
            if (!bTerminal)
                ::dup2(devnull, 0);
            ::execlp("ssh", "ssh", bTerminal ? "-tt" : "-T", "-o", "BatchMode=yes", "-o",
                     "ControlPath=none", "--", Destination.c_str(), Command.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        Fd = out[0];
    }
    ~TRemoteCommand()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(Fd);
    }
    // Reads until Pattern appears or the deadline passes.
    bool ReadUntil(const std::string& Pattern, int TimeoutMs = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (sText.find(Pattern) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(Fd, buffer, sizeof(buffer));
            if (n <= 0)
                return sText.find(Pattern) != std::string::npos;
            sText.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // The first line's words: what the remote command echoed.
    std::string Word(size_t Index)
    {
        std::istringstream in(sText);
        std::string word;
        for (size_t i = 0; i <= Index; ++i)
            in >> word;
        return word;
    }
    bool Ended(int TimeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            pollfd p{Fd, POLLIN, 0};
            ::poll(&p, 1, 50);
            char buffer[4096];
            if (p.revents && ::read(Fd, buffer, sizeof(buffer)) > 0)
                continue;
        }
        return false;
    }
    const std::string& Text() const { return sText; }

private:
    pid_t pid = -1;
    int Fd = -1;
    std::string sText;
};

using TValues = std::vector<std::pair<QString, QString>>;

// Action on Computer through the executor and its worker, as the session
// screen runs it: the credential connection, then one request per entry of
// Requests, each with its values. The answers, in order.
inline std::vector<std::string> RunThroughWorker(const char* Computer, const std::string& User,
                                                 const std::string& Password, const char* Action,
                                                 const std::vector<TValues>& Requests)
{
    TPluginExecute execute;
    std::vector<std::string> answers;
    bool bDone = false;
    execute.OnData = [&](TPluginExecute*, const QString&, const QString&, const QString& Data) {
        answers.push_back(Data.toStdString());
    };
    execute.OnAllComplete = [&](TPluginExecute*, const QString&) { bDone = true; };
    for (const TValues& values : Requests) {
        TPluginRequest* request =
            execute.AddRequest(QString::fromUtf8(Computer), QString::fromStdString(User),
                               QString::fromStdString(Password), QString());
        for (const auto& [name, value] : values)
            request->SetValue(name, value);
    }
    execute.Start(QString::fromUtf8(Action));
    EXPECT_TRUE(SpinUntil([&] { return bDone; }, 120000)) << Action;
    EXPECT_TRUE(WaitForAllWorkers());
    return answers;
}

} // namespace tslssh
