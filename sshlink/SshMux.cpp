#include "sshlink/SshMux.h"

#include "sshlink/FileDescriptor.h"
#include "sshlink/MuxPacket.h"
#include "sshlink/NonBlockingIo.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sshlink {

namespace {

using TClock = std::chrono::steady_clock;

constexpr uint32_t kMuxVersion = 4;
constexpr uint32_t kMuxHello = 0x00000001;
constexpr uint32_t kMuxNewSession = 0x10000002;
constexpr uint32_t kMuxAliveCheck = 0x10000004;
constexpr uint32_t kMuxTerminate = 0x10000005;
constexpr uint32_t kMuxOk = 0x80000001;
constexpr uint32_t kMuxExitMessage = 0x80000004;
constexpr uint32_t kMuxAlive = 0x80000005;
constexpr uint32_t kMuxSessionOpened = 0x80000006;
constexpr uint32_t kNoEscapeChar = 0xffffffff;
constexpr uint32_t kRequestId = 1;
// ssh's own status for a session that ended without one from the server.
constexpr int kSshFailure = 255;
// Read by ErrorFromSshText as a lost connection, as ssh's own mux lines are.
const char kSessionLost[] = "mux_client: the master ended the session without an exit status\n";

// A master's new session running Command: no terminal, no forwarding.
std::string NewSessionRequest(const std::string& Command)
{
    std::string request;
    PutU32(request, kRequestId);
    PutString(request, ""); // reserved
    PutU32(request, 0);     // no terminal
    PutU32(request, 0);     // no X11 forwarding
    PutU32(request, 0);     // no agent forwarding
    PutU32(request, 0);     // a command, not a subsystem
    PutU32(request, kNoEscapeChar);
    PutString(request, ""); // terminal type
    PutString(request, Command);
    return request;
}

int MsLeft(TClock::time_point Deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

bool WaitFor(int Fd, short Events, TClock::time_point Deadline)
{
    for (;;) {
        pollfd entry{Fd, Events, 0};
        int n = ::poll(&entry, 1, MsLeft(Deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// One connection to a master's control socket, hello exchanged.
class TMuxConnection {
public:
    bool Open(const std::string& ControlPath, TClock::time_point Deadline)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (ControlPath.empty() || ControlPath.size() >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, ControlPath.c_str(), ControlPath.size() + 1);
        Socket = TFileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!Socket.Valid() ||
            ::connect(Socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return false;
        // Only a master of our own user gets our commands and descriptors.
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(Socket.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid())
            return false;
        SetNonBlocking(Socket.Get());
        uint32_t type = 0, version = 0;
        std::string body;
        if (!Read(Deadline, type, body) || type != kMuxHello)
            return false;
        std::string_view rest(body);
        if (!GetU32(rest, version) || version != kMuxVersion)
            return false;
        std::string hello;
        PutU32(hello, kMuxVersion);
        return Send(MuxPacket(kMuxHello, hello), Deadline);
    }

    int Fd() const { return Socket.Get(); }

    bool Send(std::string_view Data, TClock::time_point Deadline)
    {
        while (!Data.empty()) {
            ssize_t n = ::send(Socket.Get(), Data.data(), Data.size(), MSG_NOSIGNAL);
            if (n > 0) {
                Data.remove_prefix(static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN && WaitFor(Socket.Get(), POLLOUT, Deadline))
                continue;
            return false;
        }
        return true;
    }

    // One descriptor per message with one byte of data: the master takes
    // them one at a time.
    bool SendFd(int Fd, TClock::time_point Deadline)
    {
        char byte = 0;
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &Fd, sizeof(int));
        for (;;) {
            ssize_t n = ::sendmsg(Socket.Get(), &message, MSG_NOSIGNAL);
            if (n == 1)
                return true;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN && WaitFor(Socket.Get(), POLLOUT, Deadline))
                continue;
            return false;
        }
    }

    // The next whole packet, waiting until Deadline for it.
    bool Read(TClock::time_point Deadline, uint32_t& Type, std::string& Body)
    {
        for (;;) {
            if (TakePacket(Type, Body))
                return true;
            if (bBroken || bEnded)
                return false;
            if (!WaitFor(Socket.Get(), POLLIN, Deadline))
                return false;
            Fill();
        }
    }

    // Reads what is there without waiting; false once the master hung up.
    // Whole packets are taken as they come, so more than two packets'
    // worth waiting here is not a master talking.
    bool Fill()
    {
        switch (ReadSome(Socket.Get(), sIn, 2 * kMaxMuxPacket)) {
        case TRead::More:
            break;
        case TRead::Done:
            bEnded = true;
            break;
        case TRead::TooLong:
            bBroken = true;
            break;
        }
        return !bEnded && !bBroken;
    }

    // A whole packet from what has been read, if there is one.
    bool TakePacket(uint32_t& Type, std::string& Body)
    {
        switch (TakeMuxPacket(sIn, Type, Body)) {
        case TMuxTake::Packet:
            return true;
        case TMuxTake::NeedMore:
            break;
        case TMuxTake::Broken:
            bBroken = true;
            break;
        }
        return false;
    }

    bool Broken() const { return bBroken; }
    bool Ended() const { return bEnded; }

private:
    TFileDescriptor Socket;
    std::string sIn;
    bool bEnded = false;
    bool bBroken = false;
};

// A request whose answer is one packet, on an open connection: its type
// and what follows the id.
bool AskOn(TMuxConnection& Mux, uint32_t Request, TClock::time_point Deadline, uint32_t& Type,
           std::string& Rest)
{
    std::string body;
    PutU32(body, kRequestId);
    if (!Mux.Send(MuxPacket(Request, body), Deadline) || !Mux.Read(Deadline, Type, body))
        return false;
    std::string_view view(body);
    uint32_t id = 0;
    if (!GetU32(view, id) || id != kRequestId)
        return false;
    Rest.assign(view);
    return true;
}

// The pid the master gives for itself; 0 when it gives none.
pid_t AskAlive(TMuxConnection& Mux, TClock::time_point Deadline)
{
    uint32_t type = 0, pid = 0;
    std::string rest;
    if (!AskOn(Mux, kMuxAliveCheck, Deadline, type, rest) || type != kMuxAlive)
        return 0;
    std::string_view view(rest);
    if (!GetU32(view, pid) || pid == 0 || pid > static_cast<uint32_t>(INT32_MAX))
        return 0;
    return static_cast<pid_t>(pid);
}

} // namespace

bool RunOverMaster(const std::string& ControlPath, const std::string& Command,
                   const std::string& Input, int TimeoutMs, TProcessResult& Result,
                   const std::function<bool(pid_t)>& AcceptMaster, TOutputSink* OutSink)
{
    Result = TProcessResult{};
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    TMuxConnection mux;
    if (!mux.Open(ControlPath, deadline))
        return false;
    // The master asked is the one checked, on this very connection, by the
    // pid it gives for itself (the socket's peer is the ssh that bound it,
    // which forked the master off and ended).
    if (AcceptMaster) {
        const pid_t master = AskAlive(mux, deadline);
        if (master == 0 || !AcceptMaster(master))
            return false;
    }

    // Standard input is a socket so that writing after the master let go
    // fails with EPIPE instead of raising SIGPIPE.
    int in[2], out[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        return false;
    TFileDescriptor inOurs(in[0]), inTheirs(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    TFileDescriptor outOurs(out[0]), outTheirs(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0)
        return false;
    TFileDescriptor errOurs(err[0]), errTheirs(err[1]);

    const std::string request = NewSessionRequest(Command);
    if (!mux.Send(MuxPacket(kMuxNewSession, request), deadline) ||
        !mux.SendFd(inTheirs.Get(), deadline) || !mux.SendFd(outTheirs.Get(), deadline) ||
        !mux.SendFd(errTheirs.Get(), deadline))
        return false;
    // The master holds its own copies now: our output ends when its do.
    inTheirs.Reset();
    outTheirs.Reset();
    errTheirs.Reset();

    uint32_t type = 0;
    std::string body;
    if (!mux.Read(deadline, type, body)) {
        // The request went out: it may have run, so it is not sent again.
        if (TClock::now() >= deadline)
            Result.bTimedOut = true;
        else {
            Result.bExited = true;
            Result.ExitCode = kSshFailure;
            Result.Err = kSessionLost;
        }
        return true;
    }
    if (type != kMuxSessionOpened)
        return false; // refused before anything ran: ssh itself would connect anew

    SetNonBlocking(inOurs.Get());
    SetNonBlocking(outOurs.Get());
    SetNonBlocking(errOurs.Get());
    if (Input.empty())
        inOurs.Reset();
    size_t written = 0;
    bool exitSeen = false, controlOpen = true;
    TAnswerGather answer(Result.Out, Result.Err, OutSink);
    for (;;) {
        while (mux.TakePacket(type, body)) {
            std::string_view view(body);
            uint32_t session = 0, status = 0;
            if (type == kMuxExitMessage && GetU32(view, session) && GetU32(view, status)) {
                exitSeen = true;
                Result.ExitCode = static_cast<int>(status);
            }
        }
        if (mux.Broken())
            controlOpen = false;
        if ((exitSeen || !controlOpen) && !outOurs.Valid() && !errOurs.Valid())
            break;
        if (TClock::now() >= deadline) {
            Result.bTimedOut = true;
            break;
        }
        pollfd fds[4];
        int n = 0, controlAt = -1, inAt = -1, outAt = -1, errAt = -1;
        if (controlOpen) {
            controlAt = n;
            fds[n++] = {mux.Fd(), POLLIN, 0};
        }
        if (inOurs.Valid()) {
            inAt = n;
            fds[n++] = {inOurs.Get(), POLLOUT, 0};
        }
        if (outOurs.Valid()) {
            outAt = n;
            fds[n++] = {outOurs.Get(), POLLIN, 0};
        }
        if (errOurs.Valid()) {
            errAt = n;
            fds[n++] = {errOurs.Get(), POLLIN, 0};
        }
        if (::poll(fds, static_cast<nfds_t>(n), MsLeft(deadline)) < 0) {
            if (errno == EINTR)
                continue;
            Result.bTimedOut = true;
            break;
        }
        if (controlAt >= 0 && fds[controlAt].revents && !mux.Fill())
            controlOpen = false;
        if (inAt >= 0 && fds[inAt].revents) {
            ssize_t k = ::send(inOurs.Get(), Input.data() + written, Input.size() - written,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0)
                written += static_cast<size_t>(k);
            if ((k < 0 && errno != EAGAIN && errno != EINTR) || written == Input.size())
                inOurs.Reset(); // EOF ends the script's input
        }
        // Past the cap our ends close, and with them the master's session.
        if ((outAt >= 0 && fds[outAt].revents && !answer.ReadOut(outOurs)) ||
            (errAt >= 0 && fds[errAt].revents && !answer.ReadErr(errOurs))) {
            Result.bTooLong = true;
            break;
        }
    }
    if (Result.bTimedOut || Result.bTooLong)
        return true;
    Result.bExited = true;
    if (!exitSeen) {
        Result.ExitCode = kSshFailure;
        Result.Err += kSessionLost;
    }
    return true;
}

struct TMuxChannel::TState {
    TMuxConnection Mux;
    TFileDescriptor In, Out;
    std::string sPending; // read, not yet taken as a line
    bool bEnded = false;
};

TMuxChannel::TMuxChannel() = default;
TMuxChannel::~TMuxChannel() = default;

bool TMuxChannel::Open(const std::string& ControlPath, const std::string& Command, int TimeoutMs,
                       const std::function<bool(pid_t)>& AcceptMaster)
{
    Close();
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    auto state = std::make_unique<TState>();
    if (!state->Mux.Open(ControlPath, deadline))
        return false;
    if (AcceptMaster) {
        const pid_t master = AskAlive(state->Mux, deadline);
        if (master == 0 || !AcceptMaster(master))
            return false;
    }
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        return false;
    state->In = TFileDescriptor(in[0]);
    TFileDescriptor inTheirs(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    state->Out = TFileDescriptor(out[0]);
    TFileDescriptor outTheirs(out[1]);
    TFileDescriptor errTheirs(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!errTheirs.Valid())
        return false;
    const std::string request = NewSessionRequest(Command);
    uint32_t type = 0;
    std::string body;
    if (!state->Mux.Send(MuxPacket(kMuxNewSession, request), deadline) ||
        !state->Mux.SendFd(inTheirs.Get(), deadline) ||
        !state->Mux.SendFd(outTheirs.Get(), deadline) ||
        !state->Mux.SendFd(errTheirs.Get(), deadline) || !state->Mux.Read(deadline, type, body) ||
        type != kMuxSessionOpened)
        return false;
    SetNonBlocking(state->In.Get());
    SetNonBlocking(state->Out.Get());
    State = std::move(state);
    return true;
}

bool TMuxChannel::Write(std::string_view Data, int TimeoutMs)
{
    if (!IsOpen())
        return false;
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Data.empty()) {
        ssize_t n = ::send(State->In.Get(), Data.data(), Data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            Data.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && WaitFor(State->In.Get(), POLLOUT, deadline))
            continue;
        State->bEnded = true;
        return false;
    }
    return true;
}

bool TMuxChannel::ReadLine(std::string& Line, size_t MaxBytes, int TimeoutMs)
{
    Line.clear();
    if (!IsOpen())
        return false;
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        const size_t end = State->sPending.find('\n');
        if (end != std::string::npos && end <= MaxBytes) {
            Line.assign(State->sPending, 0, end);
            State->sPending.erase(0, end + 1);
            return true;
        }
        if (State->sPending.size() > MaxBytes || !WaitFor(State->Out.Get(), POLLIN, deadline) ||
            ReadSome(State->Out.Get(), State->sPending, MaxBytes + 1) != TRead::More) {
            State->bEnded = true;
            return false;
        }
    }
}

bool TMuxChannel::IsOpen() const { return State && !State->bEnded; }

void TMuxChannel::Close() { State.reset(); }

pid_t MasterAlive(const std::string& ControlPath, int TimeoutMs)
{
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    TMuxConnection mux;
    return mux.Open(ControlPath, deadline) ? AskAlive(mux, deadline) : 0;
}

bool TerminateMaster(const std::string& ControlPath, int TimeoutMs)
{
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    TMuxConnection mux;
    std::string body;
    PutU32(body, kRequestId);
    if (!mux.Open(ControlPath, deadline) || !mux.Send(MuxPacket(kMuxTerminate, body), deadline))
        return false;
    uint32_t type = 0;
    if (mux.Read(deadline, type, body))
        return type == kMuxOk;
    // A master often ends before its answer is out: hanging up is its yes.
    return mux.Ended();
}

} // namespace sshlink
