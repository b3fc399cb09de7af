// The master's protocol against a stand-in master that plays one part per
// test: what reaches the caller, and when a call may go to ssh instead
// (only when nothing can have run on the server).

#include "sshlink/SshMux.h"
#include "sshlink/SshError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace sshlink;

enum class TPart {
    Run,         // runs the session: echoes its input, exits 3
    Refuse,      // refuses the session
    HangUp,      // takes the descriptors, then hangs up without a word
    Silent,      // opens the session and never ends it
    OldVersion,  // speaks protocol version 3
    Alive,       // answers an alive check
    QuitQuietly, // ends on a terminate request before answering
    Flood,       // opens the session and writes without end
};

constexpr uint32_t kFakePid = 4242;

void PutU32(std::string& Into, uint32_t Value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        Into.push_back(static_cast<char>((Value >> shift) & 0xff));
}

uint32_t U32At(const std::string& Data, size_t At)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(Data[At + i]);
    return value;
}

void SendPacket(int Fd, uint32_t Type, const std::string& Body)
{
    std::string packet;
    PutU32(packet, static_cast<uint32_t>(Body.size() + 4));
    PutU32(packet, Type);
    packet += Body;
    ASSERT_EQ(::send(Fd, packet.data(), packet.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(packet.size()));
}

bool ReadExactly(int Fd, std::string& Into, size_t Size)
{
    Into.resize(Size);
    size_t done = 0;
    while (done < Size) {
        ssize_t n = ::read(Fd, Into.data() + done, Size - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The packet's type; Body holds the rest.
uint32_t ReadPacket(int Fd, std::string& Body)
{
    std::string header;
    if (!ReadExactly(Fd, header, 8))
        return 0;
    uint32_t length = U32At(header, 0);
    if (!ReadExactly(Fd, Body, length - 4))
        return 0;
    return U32At(header, 4);
}

int ReceiveFd(int Fd)
{
    char byte;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    if (::recvmsg(Fd, &message, 0) != 1)
        return -1;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    return fd;
}

class Mux : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/tslmuxXXXXXX";
        ASSERT_TRUE(::mkdtemp(dir));
        sDir = dir;
        sPath = sDir + "/master";
    }

    void TearDown() override
    {
        if (Master.joinable())
            Master.join();
        ::unlink(sPath.c_str());
        ::rmdir(sDir.c_str());
    }

    // A stand-in master that serves one connection in Part.
    void Start(TPart Part)
    {
        int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, sPath.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        Master = std::thread([this, listener, Part] {
            int fd = ::accept(listener, nullptr, nullptr);
            ::close(listener);
            Serve(fd, Part);
            ::close(fd);
        });
    }

    void Serve(int Fd, TPart Part)
    {
        std::string hello, body;
        PutU32(hello, Part == TPart::OldVersion ? 3 : 4);
        SendPacket(Fd, 0x00000001, hello);
        if (ReadPacket(Fd, body) != 0x00000001 || U32At(body, 0) != 4)
            return;
        uint32_t request = ReadPacket(Fd, body);
        // An alive check ahead of the request, as a caller that checks whom
        // it talks to asks it.
        while (request == 0x10000004 && Part != TPart::Alive) {
            std::string alive;
            PutU32(alive, U32At(body, 0));
            PutU32(alive, kFakePid);
            SendPacket(Fd, 0x80000005, alive);
            request = ReadPacket(Fd, body);
        }
        std::string reply;
        PutU32(reply, U32At(body, 0));
        if (request == 0x10000004 && Part == TPart::Alive) {
            PutU32(reply, kFakePid);
            SendPacket(Fd, 0x80000005, reply);
            return;
        }
        if (request == 0x10000005) {
            if (Part != TPart::QuitQuietly)
                SendPacket(Fd, 0x80000001, reply);
            return;
        }
        if (request != 0x10000002)
            return;
        // reserved, four flags, escape char, terminal type, command
        size_t at = 4;
        at += 4 + U32At(body, at);
        at += 5 * 4;
        at += 4 + U32At(body, at);
        sCommand = body.substr(at + 4, U32At(body, at));
        int in = ReceiveFd(Fd), out = ReceiveFd(Fd), err = ReceiveFd(Fd);
        if (Part == TPart::Refuse) {
            reply += std::string("\0\0\0\7refused", 11);
            SendPacket(Fd, 0x80000003, reply);
        } else if (Part == TPart::Run || Part == TPart::Silent || Part == TPart::Flood) {
            PutU32(reply, 7);
            SendPacket(Fd, 0x80000006, reply);
        }
        if (Part == TPart::Run) {
            std::string input;
            char buffer[4096];
            for (ssize_t n; (n = ::read(in, buffer, sizeof(buffer))) > 0;)
                input.append(buffer, static_cast<size_t>(n));
            std::string answer = "got " + std::to_string(input.size()) + ":" + input.substr(0, 16);
            ::write(out, answer.data(), answer.size());
            ::write(err, "warning\n", 8);
            std::string exit;
            PutU32(exit, 7);
            PutU32(exit, 3);
            SendPacket(Fd, 0x80000004, exit);
        } else if (Part == TPart::Flood) {
            const std::string block(1 << 20, 'x');
            while (::write(out, block.data(), block.size()) > 0) {
            }
        } else if (Part == TPart::Silent) {
            char byte;
            ::read(Fd, &byte, 1); // until the caller gives up
        }
        for (int fd : {in, out, err})
            if (fd >= 0)
                ::close(fd);
    }

    std::string sDir, sPath, sCommand;
    std::thread Master;
};

TEST_F(Mux, SessionCarriesInputOutputErrorAndExitStatus)
{
    Start(TPart::Run);
    // More than a socket buffer of input, so writing has to wait for the reader.
    std::string input = "script-start" + std::string(1 << 20, 'x');
    TProcessResult result;
    ASSERT_TRUE(RunOverMaster(sPath, "exec sh -s", input, 10000, result));
    Master.join();
    EXPECT_EQ(sCommand, "exec sh -s");
    EXPECT_TRUE(result.bExited);
    EXPECT_FALSE(result.bTimedOut);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Out, "got " + std::to_string(input.size()) + ":script-startxxxx");
    EXPECT_EQ(result.Err, "warning\n");
}

// False means "nothing ran, ssh may try by itself"; a session that was asked
// for and then lost is a failure of its own and is never asked for again.
TEST_F(Mux, OnlyWhatCannotHaveRunFallsBackToSsh)
{
    TProcessResult result;
    EXPECT_FALSE(RunOverMaster(sPath, "true", "", 2000, result)) << "no socket";
    EXPECT_EQ(MasterAlive(sPath, 2000), 0);
    EXPECT_FALSE(TerminateMaster(sPath, 2000));

    for (TPart part : {TPart::Refuse, TPart::OldVersion}) {
        Start(part);
        EXPECT_FALSE(RunOverMaster(sPath, "true", "", 2000, result)) << static_cast<int>(part);
        Master.join();
        ::unlink(sPath.c_str());
    }

    Start(TPart::HangUp);
    ASSERT_TRUE(RunOverMaster(sPath, "true", "", 2000, result));
    Master.join();
    ::unlink(sPath.c_str());
    EXPECT_TRUE(result.bExited);
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_EQ(ErrorFromRun(result), static_cast<uint32_t>(ECONNRESET));

    Start(TPart::Silent);
    ASSERT_TRUE(RunOverMaster(sPath, "true", "", 300, result));
    EXPECT_TRUE(result.bTimedOut);
    EXPECT_EQ(ErrorFromRun(result), static_cast<uint32_t>(ETIMEDOUT));
}

// A master the caller does not take (another account's) is asked nothing:
// the caller is told the pid the master gives for itself on that connection.
TEST_F(Mux, AMasterNotTakenIsAskedForNoSession)
{
    Start(TPart::Run);
    pid_t asked = 0;
    TProcessResult result;
    EXPECT_FALSE(RunOverMaster(sPath, "true", "", 2000, result, [&](pid_t Master) {
        asked = Master;
        return false;
    }));
    Master.join();
    EXPECT_EQ(asked, static_cast<pid_t>(kFakePid));
    EXPECT_EQ(sCommand, "") << "no session was asked for";
    ::unlink(sPath.c_str());

    Start(TPart::Run);
    ASSERT_TRUE(RunOverMaster(sPath, "exec sh -s", "x", 2000, result,
                              [](pid_t Master) { return Master == pid_t(kFakePid); }));
    Master.join();
    EXPECT_EQ(sCommand, "exec sh -s");
    EXPECT_EQ(result.ExitCode, 3);
}

// The master's session is closed once the answer passes the cap.
TEST_F(Mux, OutputBeyondTheCapClosesTheSession)
{
    // The stand-in writes on after we let go: that must fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    Start(TPart::Flood);
    TProcessResult result;
    ASSERT_TRUE(RunOverMaster(sPath, "true", "", 600000, result));
    Master.join();
    EXPECT_TRUE(result.bTooLong);
    EXPECT_LE(result.Out.size(), kMaxAnswerBytes);
    EXPECT_FALSE(result.bTimedOut);
    EXPECT_EQ(ErrorFromRun(result), static_cast<uint32_t>(EMSGSIZE));
}

TEST_F(Mux, AliveCheckAndTerminate)
{
    Start(TPart::Alive);
    EXPECT_EQ(MasterAlive(sPath, 2000), static_cast<pid_t>(kFakePid));
    Master.join();
    ::unlink(sPath.c_str());

    Start(TPart::Run);
    EXPECT_TRUE(TerminateMaster(sPath, 2000)) << "answered OK";
    Master.join();
    ::unlink(sPath.c_str());

    Start(TPart::QuitQuietly);
    EXPECT_TRUE(TerminateMaster(sPath, 2000)) << "hung up before answering";
}

} // namespace
