/*
 * Checks the text form of the key filler and the reader of its file. The parse tests work on
 * strings; the reader tests tell three outcomes apart: a missing or planted file gives the default
 * filler, a good file gives its own, and a file with bad text gives failure. Planted files are
 * read in a child process, which hands the filler back as raw bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "KeyFillerFile.h"
#include "TempFolder.h"

namespace {

// Differs from the default in the first byte, so a test can tell which of the two a read returned.
TKeyFiller OtherFiller()
{
    TKeyFiller filler = DefaultKeyFiller();
    filler[0] ^= 0xFF;
    return filler;
}

// Read in a child process: a planted file must not block the test.
std::optional<TKeyFiller> ReadInChild(const std::string& sPath)
{
    // The answer is the filler's 32 raw bytes. "unread" has 6 characters, so the size check below
    // turns a refused read into nullopt, the same as a child that gave no answer.
    const std::optional<std::string> sOut = RunInChild(
        [&] {
            TKeyFiller filler{};
            if (!ReadKeyFiller(sPath, filler))
                return std::string("unread");
            return std::string(filler.begin(), filler.end());
        },
        10000);
    if (!sOut || sOut->size() != TKeyFiller().size())
        return std::nullopt;
    TKeyFiller filler;
    std::copy(sOut->begin(), sOut->end(), filler.begin());
    return filler;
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
    // 64 digits for 32 bytes, where byte i has the value i. Small letters in 0a to 0f and capitals
    // in 1A to 1F cover both cases.
    const std::string sDigits = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    struct TCase {
        const char* sName;
        std::string sText;
        bool bValid;
    };
    // Each bad row breaks one rule: "too-short" has 62 digits and "too-long" 66, while "not-hex"
    // keeps 64 characters, so its length cannot be what fails it.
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
        // What a failed parse leaves in the filler is not laid down here.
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
    // The filler starts zeroed, so the default seen next must have been written by this call.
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
    // A valid filler other than the default: a reader that accepted a planted copy would return it
    // and fail the comparison at the end.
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
             // Set with chmod because the mode given when a file is created is cut by the umask.
             chmod(sPath.c_str(), 0666);
         },
         false},
        {"huge",
         [&](const TTempFolder&, const std::string& sPath) {
             // Blank lines are allowed in a filler text, so the 4 MiB of them leave it valid and
             // size alone must rule the file out.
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
        const std::optional<TKeyFiller> filler = ReadInChild(sPath);
        // An empty result covers both a hang and a read that reported failure; a planted file must
        // cause neither.
        ASSERT_TRUE(filler.has_value()) << "the reader blocked or found no filler";
        EXPECT_TRUE(*filler == DefaultKeyFiller()) << "not the default filler";
    }
}
