// Trusting a server's host key for real, against the fleet's sshd: an
// unknown key is read and shown as ssh-keygen shows the server's own, the
// trust writes it (hashed, as the configuration asks) and the server can be
// listed; a changed key, or a key other than the one shown, is refused and
// known_hosts keeps what it had. ssh runs with a configuration of the
// test's own (-F, through a stand-in for the ssh program), so the fleet's
// known_hosts, which other tests count on, is never touched.

#include "Fleet.h"
#include "FleetClient.h"
#include "HostKeyTrustUnit.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "sshlink/HostKeyText.h"
#include "sshlink/SshCommand.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tslssh;

tslssh::TFleet gFleet;

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& Path, const std::string& Text, mode_t Mode = 0600)
{
    std::ofstream(Path, std::ios::trunc) << Text;
    ::chmod(Path.c_str(), Mode);
}

// What `ssh-keygen -lf` prints for a public key file: "SHA256:...".
std::string KeygenFingerprint(const std::string& PublicKey)
{
    const std::string command = "ssh-keygen -lf '" + PublicKey + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (::fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        ::pclose(pipe);
    }
    const size_t start = out.find(' ');
    const size_t end = out.find(' ', start + 1);
    return start == std::string::npos ? std::string() : out.substr(start + 1, end - start - 1);
}

// "TYPE BASE64" of a public key file, as a known_hosts line takes it.
std::string KeyOf(const std::string& PublicKey)
{
    const std::string text = ReadAll(PublicKey);
    const size_t second = text.find(' ', text.find(' ') + 1);
    return text.substr(0, second);
}

class HostKeyFleet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gFleet.Load())
            GTEST_SKIP() << "not inside the ssh test fleet";
        ASSERT_TRUE(Vantor.Loaded());
        char pattern[] = "/tmp/tessaline-hostkey-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sDir = pattern;
        sKnownHosts = sDir + "/known_hosts";
        WriteAll(sDir + "/config", "Host SRVNEW\n"
                                   "    HostName 127.0.0.4\n"
                                   "    Port " +
                                       gFleet.Port +
                                       "\n"
                                       "    UserKnownHostsFile " +
                                       sKnownHosts +
                                       "\n"
                                       "    GlobalKnownHostsFile /dev/null\n"
                                       "    HashKnownHosts yes\n"
                                       "    CheckHostIP no\n");
        WriteAll(sDir + "/ssh",
                 "#!/bin/sh\nexec " + sshlink::SshProgram() + " -F '" + sDir + "/config' \"$@\"\n",
                 0700);
        sshlink::OverrideSshProgram(sDir + "/ssh");
    }
    void TearDown() override
    {
        Masters->EndAll();
        sshlink::OverrideSshProgram(std::string());
        if (!sDir.empty())
            std::system(("rm -rf '" + sDir + "'").c_str());
    }

    int Connect()
    {
        TShareConnection connection(QStringLiteral("SRVNEW"), QString::fromStdString(gFleet.Client),
                                    QString(), Masters);
        return NetConnect(connection);
    }

    std::string sDir, sKnownHosts;
    TVantor Vantor;
    std::shared_ptr<TMasterRegistry> Masters = std::make_shared<TMasterRegistry>();
};

TEST_F(HostKeyFleet, UnknownKeyShownThenTrustedThenListed)
{
    WriteAll(sKnownHosts, "");
    EXPECT_EQ(Connect(), ENOKEY);

    const THostKeyCheck check = CheckHostKey("SRVNEW", gFleet.Client);
    ASSERT_EQ(check.State, THostKeyCheck::TState::Unknown) << check.Error;
    const std::string fingerprint = KeygenFingerprint(gFleet.State + "/host_key.pub");
    ASSERT_FALSE(fingerprint.empty());
    EXPECT_EQ(check.Fingerprint, "ED25519 key fingerprint is " + fingerprint);
    EXPECT_EQ(check.Type + " " + check.Blob, KeyOf(gFleet.State + "/host_key.pub"));
    // Showing the key wrote nothing of the administrator's.
    EXPECT_EQ(ReadAll(sKnownHosts), "");

    std::string file;
    ASSERT_EQ(TrustHostKey("SRVNEW", gFleet.Client, check, file), 0);
    EXPECT_EQ(file, sKnownHosts);
    // ssh wrote it, hashed as the configuration asks, and only the key shown.
    const std::string written = ReadAll(sKnownHosts);
    EXPECT_EQ(written.rfind("|1|", 0), 0u) << written;
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
    sshlink::THostKey key;
    ASSERT_TRUE(sshlink::ParseKnownHostsLine(written, key)) << written;
    EXPECT_EQ(key.Type + " " + key.Blob, KeyOf(gFleet.State + "/host_key.pub"));

    EXPECT_EQ(CheckHostKey("SRVNEW", gFleet.Client).State, THostKeyCheck::TState::Known);
    ASSERT_EQ(Connect(), 0);
    const std::string listing = Vantor.Run("SRVNEW", "LIST", {Account(gFleet.Client)});
    EXPECT_FALSE(Rows(listing).empty()) << listing;
}

TEST_F(HostKeyFleet, ChangedKeyNamedByItsLineAndNeverWritten)
{
    const std::string before = "# kept as it is\n[127.0.0.4]:" + gFleet.Port + " " +
                               KeyOf(gFleet.State + "/other_host_key.pub") + "\n";
    WriteAll(sKnownHosts, before);
    const THostKeyCheck check = CheckHostKey("SRVNEW", gFleet.Client);
    ASSERT_EQ(check.State, THostKeyCheck::TState::Changed) << check.Error;
    EXPECT_EQ(check.File, sKnownHosts);
    EXPECT_EQ(check.Line, 2u);
    EXPECT_EQ(check.NewFingerprint, KeygenFingerprint(gFleet.State + "/host_key.pub"));

    // Neither the changed state nor the server's real key passed off as
    // unknown gets a line written.
    std::string file;
    EXPECT_EQ(TrustHostKey("SRVNEW", gFleet.Client, check, file), EINVAL);
    THostKeyCheck forged;
    forged.State = THostKeyCheck::TState::Unknown;
    const std::string real = KeyOf(gFleet.State + "/host_key.pub");
    forged.Type = real.substr(0, real.find(' '));
    forged.Blob = real.substr(real.find(' ') + 1);
    EXPECT_EQ(TrustHostKey("SRVNEW", gFleet.Client, forged, file), EKEYREJECTED);
    EXPECT_EQ(ReadAll(sKnownHosts), before);
    EXPECT_EQ(Connect(), EKEYREJECTED);
}

TEST_F(HostKeyFleet, KeyOtherThanTheOneShownIsNotTrusted)
{
    // The server shows another key than the one the administrator saw.
    WriteAll(sKnownHosts, "");
    THostKeyCheck shown;
    shown.State = THostKeyCheck::TState::Unknown;
    const std::string other = KeyOf(gFleet.State + "/other_host_key.pub");
    shown.Type = other.substr(0, other.find(' '));
    shown.Blob = other.substr(other.find(' ') + 1);
    std::string file;
    EXPECT_EQ(TrustHostKey("SRVNEW", gFleet.Client, shown, file), EKEYREJECTED);
    EXPECT_EQ(ReadAll(sKnownHosts), "");
    EXPECT_EQ(Connect(), ENOKEY);

    // Names ssh could take for options never reach it.
    EXPECT_EQ(CheckHostKey("-oProxyCommand=touch /tmp/tslssh-owned", gFleet.Client).Error, EINVAL);
    EXPECT_EQ(CheckHostKey("SRVNEW", "-oProxyCommand=x").Error, EINVAL);
    EXPECT_EQ(CheckHostKey("LocalHost", gFleet.Client).Error, EINVAL);
}

} // namespace
