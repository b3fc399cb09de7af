// ssh's words about host keys, read without ssh: known_hosts lines, the
// fingerprint as ssh prints it, a changed key's place on record, and the
// command line that only meets a server's key.

#include "sshlink/HostKeyText.h"
#include "sshlink/SshCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sshlink;

namespace {

// Keys made with ssh-keygen; the fingerprints are what `ssh-keygen -lf` printed.
const char kEd25519[] = "AAAAC3NzaC1lZDI1NTE5AAAAILILNsqpwy+CPW4ybeykXhdImimyjDotiVYqs+Hxk1AB";
const char kRsa[] = "AAAAB3NzaC1yc2EAAAADAQABAAAAgQC/YeAT0DxM64VZYtxWSO9RsY9hiU/"
                    "wzQ0uEvbbrNxcNPJcooxWP22rfA/sq3I+jh2/"
                    "2QusFdMhHbn2NgIk3R8aNO08nPx4102wxFxHbmUwUAdp9fREIVaza8duiqW9W1KA73owCJnWfvHnOp"
                    "F3YkExogFzAauoE1jFhV+gpf/5MQ==";
const char kEcdsa[] = "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBGue5ORzxKxHZHsKNDFUKbSY"
                      "czP4tDBd3QH/qbmSdqewVzFvtbkVRc0ud88qCybMtbQgtI4IZlED/dCpsyq3N14=";

// A line counts only with a plain host field, a type and a key that fit together. In
// "type-other-than-key" the blob is the one accepted elsewhere as ssh-ed25519, so the parser has
// to compare the written type with the one inside the key. "cut-base64" drops one of 68
// characters, and 67 is no multiple of four. Lines with a marker are refused even though their key
// is good.
TEST(HostKeyText, KnownHostsLines)
{
    const std::string ed = kEd25519;
    struct {
        const char* Name;
        std::string Line;
        bool bKey;
        const char* Type;
    } const cases[] = {
        {"plain-with-port", "[127.0.0.4]:2222 ssh-ed25519 " + ed, true, "ssh-ed25519"},
        {"hashed", "|1|c2FsdA==|aGFzaA== ssh-ed25519 " + ed + "\n", true, "ssh-ed25519"},
        {"comment-and-blanks", "  srv,192.0.2.1\tssh-ed25519   " + ed + " root@srv\r", true,
         "ssh-ed25519"},
        {"rsa", std::string("srv ssh-rsa ") + kRsa, true, "ssh-rsa"},
        {"ecdsa", std::string("srv ecdsa-sha2-nistp256 ") + kEcdsa, true, "ecdsa-sha2-nistp256"},
        {"wildcard", "* ssh-ed25519 " + ed, true, "ssh-ed25519"},
        {"comment-line", "# srv ssh-ed25519 " + ed, false, ""},
        {"blank", "   ", false, ""},
        {"revoked-marker", "@revoked srv ssh-ed25519 " + ed, false, ""},
        {"ca-marker", "@cert-authority *.lab ssh-ed25519 " + ed, false, ""},
        {"no-key", "srv ssh-ed25519", false, ""},
        {"type-other-than-key", "srv ssh-rsa " + ed, false, ""},
        {"not-base64", "srv ssh-ed25519 AAAA$$$$", false, ""},
        {"cut-base64", "srv ssh-ed25519 " + ed.substr(0, ed.size() - 1), false, ""},
        {"bad-type-char", "srv ssh;ed25519 " + ed, false, ""},
        {"too-long", "srv ssh-ed25519 " + std::string(kMaxKeyBlobChars + 4, 'A'), false, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a refused line can be seen to leave the type as it was.
        THostKey key{"untouched", "untouched"};
        EXPECT_EQ(ParseKnownHostsLine(c.Line, key), c.bKey) << c.Name;
        EXPECT_EQ(key.Type, c.bKey ? c.Type : "untouched") << c.Name;
    }
}

// The line names the kind of key (RSA), not its type (ssh-rsa), and the SHA-256 is base64 without
// the closing "=". One RSA key can sign with several algorithms, so its type maps to three names
// with the SHA-2 ones first; the other two types map to themselves.
TEST(HostKeyText, FingerprintsAsSshPrintsThem)
{
    struct {
        const char* Type;
        const char* Blob;
        const char* Line;
        const char* Algorithms;
    } const cases[] = {
        {"ssh-ed25519", kEd25519,
         "ED25519 key fingerprint is SHA256:GDNhSOF0Jjy11sInUmtShdeignNns/cG7kMQKsraAm8",
         "ssh-ed25519"},
        {"ssh-rsa", kRsa,
         "RSA key fingerprint is SHA256:PPQoI8xLnJcdJNjdOVTxkX+a/wdH4eIAJgZ3ckDpJHo",
         "rsa-sha2-512,rsa-sha2-256,ssh-rsa"},
        {"ecdsa-sha2-nistp256", kEcdsa,
         "ECDSA key fingerprint is SHA256:J+QpKTYTIQBwbFh8UIim1rZm0dV3YUU60o6k7R2F37Q",
         "ecdsa-sha2-nistp256"},
    };
    for (const auto& c : cases) {
        const THostKey key{c.Type, c.Blob};
        EXPECT_EQ(FingerprintLine(key), c.Line) << c.Type;
        EXPECT_EQ(HostKeyAlgorithmsFor(c.Type), c.Algorithms) << c.Type;
    }
    // "$" is not base64, so there is no key to hash and the whole line stays empty rather than
    // ending after the prefix.
    EXPECT_EQ(FingerprintLine(THostKey{"ssh-ed25519", "AAA$"}), "");
    EXPECT_EQ(HostKeyAlgorithmsFor("ssh-made-up"), "");
    // A key held on a security token gets the suffix -SK, and the @openssh.com part of its type is
    // dropped.
    EXPECT_EQ(KeyKindName("sk-ssh-ed25519@openssh.com"), "ED25519-SK");
}

// What ssh 9.2 wrote for a changed key, word for word.
const char kChangedText[] =
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "IT IS POSSIBLE THAT SOMEONE IS DOING SOMETHING NASTY!\n"
    "Someone could be eavesdropping on you right now (man-in-the-middle attack)!\n"
    "It is also possible that a host key has just been changed.\n"
    "The fingerprint for the ED25519 key sent by the remote host is\n"
    "SHA256:GDNhSOF0Jjy11sInUmtShdeignNns/cG7kMQKsraAm8.\n"
    "Please contact your system administrator.\n"
    "Add correct host key in /run/tslssh-82a855/a/.ssh/known_hosts to get rid of this message.\n"
    "Offending ED25519 key in /run/tslssh-82a855/a/.ssh/known_hosts:3\n"
    "  remove with:\n"
    "  ssh-keygen -f \"/run/tslssh-82a855/a/.ssh/known_hosts\" -R \"[127.0.0.5]:23117\"\n"
    "Host key for [127.0.0.5]:23117 has changed and you have requested strict checking.\n"
    "Host key verification failed.\n";

TEST(HostKeyText, ChangedKeyPlaceOnRecord)
{
    struct {
        const char* Name;
        std::string Text;
        bool bFound;
        const char* File;
        // Lines count from 1, so 0 means no place. A 0 in the text is refused just like "x1" or a
        // number of eleven digits.
        unsigned long Line;
        // Empty when the text has none or a malformed one; the place is reported all the same.
        const char* Fingerprint;
    } const cases[] = {
        {"ssh-9.2", kChangedText, true, "/run/tslssh-82a855/a/.ssh/known_hosts", 3,
         "SHA256:GDNhSOF0Jjy11sInUmtShdeignNns/cG7kMQKsraAm8"},
        {"crlf", "Offending RSA key in /root/.ssh/known_hosts:12\r\n", true,
         "/root/.ssh/known_hosts", 12, ""},
        {"colon-in-path", "Offending ECDSA key in /home/a:b/kh:7\n", true, "/home/a:b/kh", 7, ""},
        {"control-in-path", "Offending ED25519 key in /tmp/a\tb\x1b[2J:4\n", true, "/tmp/a?b?[2J",
         4, ""},
        {"address-line-second-best",
         "Offending key for IP in /etc/ssh/ssh_known_hosts:9\n"
         "Offending ED25519 key in /root/.ssh/known_hosts:2\n",
         true, "/root/.ssh/known_hosts", 2, ""},
        {"address-line-alone", "Offending key for IP in /root/.ssh/known_hosts:5\n", true,
         "/root/.ssh/known_hosts", 5, ""},
        {"no-place", "Host key verification failed.\n", false, "", 0, ""},
        {"line-zero", "Offending ED25519 key in /root/.ssh/known_hosts:0\n", false, "", 0, ""},
        {"line-not-a-number", "Offending ED25519 key in /root/.ssh/known_hosts:x1\n", false, "", 0,
         ""},
        {"line-too-long", "Offending ED25519 key in /k:12345678901\n", false, "", 0, ""},
        {"no-file", "Offending ED25519 key in :3\n", false, "", 0, ""},
        {"fingerprint-malformed",
         "The fingerprint for the RSA key sent by the remote host is\nSHA256:short.\n"
         "Offending RSA key in /k:1\n",
         true, "/k", 1, ""},
    };
    for (const auto& c : cases) {
        // New for each row, so nothing carries over. Rows without a place expect it empty
        // afterwards: "line-zero" has a good path in its text, yet File must not show it.
        TChangedKey changed;
        EXPECT_EQ(ParseChangedKeyText(c.Text, changed), c.bFound) << c.Name;
        EXPECT_EQ(changed.File, c.File) << c.Name;
        EXPECT_EQ(changed.Line, c.Line) << c.Name;
        EXPECT_EQ(changed.Fingerprint, c.Fingerprint) << c.Name;
    }
}

// The input has the form `ssh -G` prints, one lowercase keyword and its values per line. The first
// file of the first userknownhostsfile line is the answer; "none", /dev/null and a relative path
// count as no file.
TEST(HostKeyText, FileSshAddsTo)
{
    struct {
        const char* Name;
        const char* Dump;
        const char* File; // null: none
    } const cases[] = {
        {"two-files", "user a\nuserknownhostsfile /root/.ssh/known_hosts /root/.ssh/known_hosts2\n",
         "/root/.ssh/known_hosts"},
        {"none", "userknownhostsfile none\n", nullptr},
        {"dev-null", "userknownhostsfile /dev/null\n", nullptr},
        {"relative", "userknownhostsfile known_hosts\n", nullptr},
        {"missing", "user a\nhostname srv\n", nullptr},
        {"first-in-force", "userknownhostsfile /a/kh\nuserknownhostsfile /b/kh\n", "/a/kh"},
    };
    for (const auto& c : cases) {
        // Stays as it is when there is no file, so a caller's earlier value survives a false
        // result.
        std::string file = "untouched";
        EXPECT_EQ(ParseUserKnownHostsFile(c.Dump, file), c.File != nullptr) << c.Name;
        EXPECT_EQ(file, c.File ? c.File : "untouched") << c.Name;
    }
}

// The options that decide what ssh does with the key come before anything
// the user's configuration could say, and the name after the end of options.
TEST(HostKeyText, CommandLineOnlyMeetsTheKey)
{
    auto has = [](const std::vector<std::string>& Argv, const std::string& Option) {
        // Written as i + 1 < size so that an empty list ends the loop at once; size() - 1 would
        // wrap around.
        for (size_t i = 0; i + 1 < Argv.size(); ++i)
            if (Argv[i] == "-o" && Argv[i + 1] == Option)
                return true;
        return false;
    };
    // Counts by the start of the argument, whatever value follows, so a second setting with
    // another value is noticed too.
    auto count = [](const std::vector<std::string>& Argv, const std::string& Prefix) {
        return std::count_if(Argv.begin(), Argv.end(),
                             [&](const std::string& a) { return a.rfind(Prefix, 0) == 0; });
    };
    THostKeyRun fetch;
    fetch.KnownHostsFile = "/tmp/x/known_hosts";
    fetch.bAcceptNew = true;
    // The host name looks like an option on purpose: ssh would run a command of its choosing if it
    // were read as one.
    const std::vector<std::string> a = HostKeyArgv("-oProxyCommand=x", "u", fetch);
    EXPECT_TRUE(has(a, "StrictHostKeyChecking=accept-new"));
    // ssh keeps the first value it gets for an option, so a second one would be silently without
    // effect.
    EXPECT_EQ(count(a, "StrictHostKeyChecking="), 1);
    EXPECT_TRUE(has(a, "UserKnownHostsFile=/tmp/x/known_hosts"));
    // Together with the private file above, this keeps keys already on record elsewhere out of the
    // run.
    EXPECT_TRUE(has(a, "GlobalKnownHostsFile=/dev/null"));
    EXPECT_TRUE(has(a, "HashKnownHosts=no"));
    // No password or key is offered, and BatchMode keeps ssh from waiting at a prompt nobody
    // answers.
    EXPECT_TRUE(has(a, "PreferredAuthentications=none"));
    EXPECT_TRUE(has(a, "BatchMode=yes"));
    EXPECT_TRUE(has(a, "UpdateHostKeys=no"));
    // Over a shared connection ssh would skip the key exchange, and the server's key would not be
    // seen.
    EXPECT_TRUE(has(a, "ControlPath=none"));
    const auto dashes = std::find(a.begin(), a.end(), "--");
    // Fatal, because the two lines below read the neighbours of this position.
    ASSERT_NE(dashes, a.end());
    EXPECT_EQ(*(dashes + 1), "-oProxyCommand=x");
    EXPECT_EQ(*(dashes - 1), "u");

    // Against the user's own files: none of theirs is overridden.
    THostKeyRun add;
    // KnownHostsFile stays empty, which is what leaves the choice of files, hashing and address
    // checks to the user's configuration.
    add.bAcceptNew = true;
    add.HostKeyAlgorithms = "ssh-ed25519";
    const std::vector<std::string> b = HostKeyArgv("srv", "", add);
    EXPECT_TRUE(has(b, "HostKeyAlgorithms=ssh-ed25519"));
    EXPECT_EQ(count(b, "UserKnownHostsFile="), 0);
    EXPECT_EQ(count(b, "HashKnownHosts="), 0);
    EXPECT_EQ(count(b, "CheckHostIP="), 0);
    // Without bAcceptNew a run is strict: an unknown key is refused and not recorded.
    EXPECT_TRUE(has(HostKeyArgv("srv", "", THostKeyRun{}), "StrictHostKeyChecking=yes"));
}

} // namespace
