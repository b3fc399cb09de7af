#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KeyFillerFile.h"
#include "TempFolder.h"

namespace {

TKeyFiller OtherFiller()
{
    TKeyFiller filler = DefaultKeyFiller();
    filler[0] ^= 0xFF;
    return filler;
}

struct TReadResult {
    bool bRead = false;
    TKeyFiller Filler{};
};

// Reads in a child process: a planted file must not be able to block the
// caller, and a blocked child is ended after a generous time.
std::optional<TReadResult> ReadInChild(const std::string& sPath)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        TReadResult result;
        result.bRead = ReadKeyFiller(sPath, result.Filler);
        (void)!write(pipeFds[1], &result, sizeof result);
        _exit(0);
    }
    close(pipeFds[1]);
    std::optional<TReadResult> result;
    struct pollfd wait = {pipeFds[0], POLLIN, 0};
    TReadResult read_;
    if (poll(&wait, 1, 10000) == 1 && read(pipeFds[0], &read_, sizeof read_) == sizeof read_)
        result = read_;
    close(pipeFds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

} // namespace

TEST(KeyFillerFile, FormatParsesBack)
{
    TKeyFiller filler;
    ASSERT_TRUE(ParseKeyFiller(FormatKeyFiller(DefaultKeyFiller()), filler));
    EXPECT_EQ(filler, DefaultKeyFiller());
}

TEST(KeyFillerFile, ParseRules)
{
    const std::string sDigits = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    struct TCase {
        const char* sName;
        std::string sText;
        bool bValid;
    };
    const TCase cases[] = {
        {"plain", sDigits, true},
        {"comments-and-blanks",
         "# note\n  " + sDigits.substr(0, 30) + " \r\n\t" + sDigits.substr(30) + "\n", true},
        {"too-short", sDigits.substr(2), false},
        {"too-long", sDigits + "00", false},
        {"not-hex", sDigits.substr(1) + "g", false},
        {"empty", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        TKeyFiller filler{};
        EXPECT_EQ(ParseKeyFiller(c.sText, filler), c.bValid);
        if (c.bValid) {
            for (int i = 0; i < 32; ++i)
                EXPECT_EQ(filler[i], i);
        }
    }
}

TEST(KeyFillerFile, MissingFileMeansDefaultAndUnreadableTextMeansNone)
{
    TTempFolder folder;
    TKeyFiller filler{};
    EXPECT_TRUE(ReadKeyFiller(folder.File("missing"), filler));
    EXPECT_EQ(filler, DefaultKeyFiller());

    // The administrator's own file with a typing error: no key at all
    // rather than a silent change of key.
    WriteWholeFile(folder.File("bad"), "not a filler\n");
    EXPECT_FALSE(ReadKeyFiller(folder.File("bad"), filler));

    WriteWholeFile(folder.File("good"), FormatKeyFiller(OtherFiller()));
    EXPECT_TRUE(ReadKeyFiller(folder.File("good"), filler));
    EXPECT_EQ(filler, OtherFiller());
}

// Whatever is planted where the filler should be, the reader neither
// blocks nor follows it: it takes the default and says nothing.
TEST(KeyFillerFile, PlantedFileGivesTheDefaultWithoutBlocking)
{
    struct TCase {
        const char* sName;
        std::function<void(const TTempFolder&, const std::string&)> Plant;
        bool bNeedsRoot;
    };
    const std::string sOther = FormatKeyFiller(OtherFiller());
    const TCase cases[] = {
        {"fifo", [](const TTempFolder&, const std::string& sPath) { mkfifo(sPath.c_str(), 0600); },
         false},
        {"symlink-to-a-filler",
         [&](const TTempFolder& folder, const std::string& sPath) {
             WriteWholeFile(folder.File("elsewhere"), sOther);
             (void)!symlink(folder.File("elsewhere").c_str(), sPath.c_str());
         },
         false},
        {"folder", [](const TTempFolder&, const std::string& sPath) { mkdir(sPath.c_str(), 0700); },
         false},
        {"writable-by-others",
         [&](const TTempFolder&, const std::string& sPath) {
             WriteWholeFile(sPath, sOther);
             chmod(sPath.c_str(), 0666);
         },
         false},
        {"huge",
         [&](const TTempFolder&, const std::string& sPath) {
             WriteWholeFile(sPath, sOther + std::string(4 << 20, '\n'));
         },
         false},
        {"owned-by-another-user",
         [&](const TTempFolder&, const std::string& sPath) {
             WriteWholeFile(sPath, sOther);
             const struct passwd* poNobody = getpwnam("nobody");
             ASSERT_NE(poNobody, nullptr);
             ASSERT_EQ(chown(sPath.c_str(), poNobody->pw_uid, poNobody->pw_gid), 0);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        if (c.bNeedsRoot && geteuid() != 0)
            continue;
        TTempFolder folder;
        const std::string sPath = folder.File("keyfiller");
        c.Plant(folder, sPath);
        const std::optional<TReadResult> result = ReadInChild(sPath);
        if (!result) {
            ADD_FAILURE() << "the reader blocked";
            continue;
        }
        EXPECT_TRUE(result->bRead);
        EXPECT_EQ(result->Filler, DefaultKeyFiller());
    }
}
