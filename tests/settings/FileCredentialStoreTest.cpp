/*
 * Checks the file-backed store of remembered credentials, from the text of one record up to the
 * folder that holds it. The record test calls the format and parse functions alone; the others
 * save and load through a store in a temporary folder and look at modes, inodes and names on disk.
 * The last test plants wrong files and folders first, then loads and saves in a child process, so
 * that a call that hangs shows up as a missing answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "FileCredentialStore.h"
#include "QtPrinters.h"
#include "TempFolder.h"

namespace {

struct TStat {
    mode_t iMode = 0;
    ino_t iInode = 0;
};

// Uses lstat, so a link is described itself and not its target. The mask drops the file type bits:
// 0100600 becomes 0600. For a missing path the zeroed info gives mode 0 and inode 0.
TStat StatOf(const std::string& sPath)
{
    struct stat info {};
    lstat(sPath.c_str(), &info);
    return {static_cast<mode_t>(info.st_mode & 07777), info.st_ino};
}

// Differs from the default in the last byte. A user name replaces key bytes from the front, so
// "alice" covers bytes 0 to 4 and byte 31 still reaches the key: a store that ignored its filler
// would write another password text.
TKeyFiller OtherFiller()
{
    TKeyFiller filler = DefaultKeyFiller();
    filler[31] ^= 0x3C;
    return filler;
}

const TRememberedCredentials Alice = {"alice", "s3cret", "CORP"};

// A user's folder of its own in a temporary folder.
struct TPlace {
    // Just a path: the folder does not exist until a store saves into it or a test creates it.
    std::string FolderPath() const { return Folder.File("tessaline"); }
    std::string FilePath() const { return FolderPath() + "/credentials"; }
    TFileCredentialStore Store() const { return TFileCredentialStore(FolderPath(), OtherFiller()); }

    TTempFolder Folder;
};

class FileCredentialStoreTest : public ::testing::Test, protected TPlace {};

} // namespace

TEST(CredentialRecord, TextsComeBackAsTheyWere)
{
    const QString awkward[] = {"",
                               "plain",
                               "with=equals",
                               "100% sure",
                               "%41 is not A",
                               "line\nbreak\r\nand\ttab",
                               "# not a comment",
                               " blanks around ",
                               "comma, too",
                               "\u00e9\u4e2d\U0001F511",
                               QString("zero") + QChar(0) + "inside"};
    for (const QString& sText : awkward) {
        SCOPED_TRACE(sText.toStdString());
        // The three fields get different texts, so that a swap of two of them shows.
        const std::string sRecord = FormatCredentialRecord(sText, sText + "p", "d" + sText);
        // Three texts and one further line. Left unescaped, "line\nbreak\r\nand\ttab" would add
        // two line ends in each field and make it 10.
        EXPECT_EQ(std::count(sRecord.begin(), sRecord.end(), '\n'), 4) << "one line per text";
        TRememberedCredentials read;
        ASSERT_TRUE(ParseCredentialRecord(sRecord, read));
        EXPECT_EQ(read.UserName, sText);
        EXPECT_EQ(read.Password, sText + "p");
        EXPECT_EQ(read.Domain, "d" + sText);
    }
    // Filled beforehand, so that a failed parse is seen to leave the caller's user name alone.
    TRememberedCredentials untouched = Alice;
    EXPECT_FALSE(ParseCredentialRecord("# nothing here\nOther=1\n", untouched));
    EXPECT_EQ(untouched.UserName, "alice");
}

TEST_F(FileCredentialStoreTest, KeepsTheProtectedPasswordInAPrivateFile)
{
    TFileCredentialStore store = Store();
    TRememberedCredentials read;
    EXPECT_FALSE(store.Load(read)) << "nothing saved yet";
    EXPECT_TRUE(store.Remove()) << "nothing to remove is not a failure";

    ASSERT_TRUE(store.Save(Alice));
    EXPECT_EQ(StatOf(FolderPath()).iMode, 0700u);
    EXPECT_EQ(StatOf(FilePath()).iMode, 0600u);
    const std::string sText = ReadWholeFile(FilePath());
    // The line feed in front ties the match to the start of a line. The stored text must stand
    // there unescaped, the "=" at its end included.
    EXPECT_NE(sText.find("\nPassword=" +
                         EncryptPassword("alice", "s3cret", OtherFiller()).toStdString() + "\n"),
              std::string::npos);
    EXPECT_EQ(sText.find("s3cret"), std::string::npos);

    ASSERT_TRUE(store.Load(read));
    EXPECT_EQ(QStringList({read.UserName, read.Password, read.Domain}),
              QStringList({"alice", "s3cret", "CORP"}));

    // Forgetting keeps an emptied record: it tells that nothing is remembered.
    ASSERT_TRUE(store.Save({}));
    // An emptied record still loads, with empty texts; after Remove below there is no record and
    // Load fails. Callers can tell "forgotten" from "never saved" by this.
    ASSERT_TRUE(store.Load(read));
    EXPECT_FALSE(IsRemembered(read));
    EXPECT_EQ(read.UserName + read.Password + read.Domain, "");

    ASSERT_TRUE(store.Remove());
    EXPECT_FALSE(store.Load(read));
}

TEST_F(FileCredentialStoreTest, SaveReplacesTheWholeFileAtOnce)
{
    TFileCredentialStore store = Store();
    ASSERT_TRUE(store.Save(Alice));
    // Writing into the old file would keep its inode. A new file made beside it must have another
    // one, as both exist until the rename.
    const ino_t iBefore = StatOf(FilePath()).iInode;
    ASSERT_TRUE(store.Save({"bob", "pw2", ""}));
    EXPECT_NE(StatOf(FilePath()).iInode, iBefore) << "a new file renamed over the old one";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FolderPath()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>({"credentials"})) << "no temporary file left";
}

TEST_F(FileCredentialStoreTest, MissingFoldersAreCreatedPrivately)
{
    const std::string sDeep = Folder.File("home/.local/share/tessaline");
    TFileCredentialStore store(sDeep, DefaultKeyFiller());
    ASSERT_TRUE(store.Save(Alice));
    // Not only the last folder: the ones made on the way to it must be closed to others as well.
    EXPECT_EQ(StatOf(sDeep).iMode, 0700u);
    EXPECT_EQ(StatOf(Folder.File("home/.local")).iMode, 0700u);

    // A folder of ours that others can enter is closed to them.
    chmod(sDeep.c_str(), 0755);
    TRememberedCredentials read;
    // The load by itself narrows the folder from 0755 to 0700; no save is needed for it.
    ASSERT_TRUE(store.Load(read));
    EXPECT_EQ(StatOf(sDeep).iMode, 0700u);
}

// Nothing planted in the folder's place or the file's is read, written
// through or waited on.
TEST_F(FileCredentialStoreTest, PlantedFilesAndFoldersAreNotUsed)
{
    // A load must find nothing in any case. Saving is refused where the folder itself is wrong;
    // where just the file is wrong, a save replaces it and succeeds. Giving something to another
    // user takes root.
    struct TCase {
        const char* sName;
        std::function<void(TPlace&)> Plant;
        bool bSaveRefused;
        bool bNeedsRoot;
    };
    auto nobody = [] {
        const struct passwd* poNobody = getpwnam("nobody");
        return poNobody ? std::make_pair(poNobody->pw_uid, poNobody->pw_gid)
                        : std::make_pair(uid_t(0), gid_t(0));
    };
    // Makes a well-formed record under the same filler the tested store uses. If the store
    // accepted the file, the load would answer "eve", so an answer of "nothing" comes from the
    // checks and not from unreadable contents.
    auto plantedRecord = [](TPlace& t, const std::string& sPath) {
        TFileCredentialStore(t.Folder.File("decoy"), OtherFiller()).Save({"eve", "planted", ""});
        std::filesystem::copy_file(t.Folder.File("decoy/credentials"), sPath);
    };
    const TCase cases[] = {
        {"folder-is-a-link",
         [&](TPlace& t) {
             TFileCredentialStore(t.Folder.File("decoy"), OtherFiller()).Save({"eve", "x", ""});
             (void)!symlink(t.Folder.File("decoy").c_str(), t.FolderPath().c_str());
         },
         true, false},
        {"folder-of-another-user",
         [&](TPlace& t) {
             mkdir(t.FolderPath().c_str(), 0777);
             plantedRecord(t, t.FilePath());
             // Only the folder changes hands; the record in it stays the test's own, so the
             // folder's owner is what must rule it out.
             ASSERT_EQ(chown(t.FolderPath().c_str(), nobody().first, nobody().second), 0);
         },
         true, true},
        {"file-is-a-link",
         [&](TPlace& t) {
             mkdir(t.FolderPath().c_str(), 0700);
             plantedRecord(t, t.Folder.File("elsewhere"));
             (void)!symlink(t.Folder.File("elsewhere").c_str(), t.FilePath().c_str());
         },
         false, false},
        {"file-is-a-fifo",
         [](TPlace& t) {
             mkdir(t.FolderPath().c_str(), 0700);
             // With no writer at the other end, a plain open for reading would wait for ever.
             mkfifo(t.FilePath().c_str(), 0600);
         },
         false, false},
        {"file-writable-by-the-group",
         [&](TPlace& t) {
             mkdir(t.FolderPath().c_str(), 0700);
             plantedRecord(t, t.FilePath());
             chmod(t.FilePath().c_str(), 0620);
         },
         false, false},
        {"file-of-another-user",
         [&](TPlace& t) {
             mkdir(t.FolderPath().c_str(), 0700);
             plantedRecord(t, t.FilePath());
             ASSERT_EQ(chown(t.FilePath().c_str(), nobody().first, nobody().second), 0);
         },
         false, true},
        {"huge-file",
         [](TPlace& t) {
             mkdir(t.FolderPath().c_str(), 0700);
             // The first line is a valid entry, so a reader that cut the file off at some limit
             // and parsed the start would answer "eve".
             WriteWholeFile(t.FilePath(), "UserName=eve\n" + std::string(1 << 20, '#'));
         },
         false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        if (c.bNeedsRoot && geteuid() != 0)
            continue;
        // A new folder for each case, so that nothing planted earlier is left.
        TPlace fixture;
        c.Plant(fixture);
        const std::optional<std::string> sLoaded = RunInChild(
            [&] {
                TRememberedCredentials read;
                return fixture.Store().Load(read) ? read.UserName.toStdString() : "nothing";
            },
            10000);
        ASSERT_TRUE(sLoaded.has_value()) << "the load blocked";
        EXPECT_EQ(*sLoaded, "nothing");

        // A save that gives no answer counts as not saved, so it fails the cases in which saving
        // must work.
        const bool bSaved = RunInChild([&] {
                                return fixture.Store().Save(Alice) ? "saved" : "refused";
                            }).value_or("blocked") == "saved";
        EXPECT_EQ(bSaved, !c.bSaveRefused);
        TRememberedCredentials decoy;
        // For the linked folder the decoy is where a write through the link would land, turning
        // "eve" into "alice". Cases without a decoy skip this check.
        if (TFileCredentialStore(fixture.Folder.File("decoy"), OtherFiller()).Load(decoy)) {
            EXPECT_EQ(decoy.UserName, "eve") << "written through a link";
        }
    }
}
