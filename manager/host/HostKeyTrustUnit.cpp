#include "HostKeyTrustUnit.h"

#include "sshlink/ComputerName.h"
#include "sshlink/FileDescriptor.h"
#include "sshlink/HostKeyText.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshError.h"
#include "sshlink/SshProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace sshlink;

// Two connection attempts' worth: resolving, connecting, the key exchange.
constexpr int kHostKeyTimeoutMs = (kConnectTimeoutSeconds + 10) * 1000;
// A known_hosts file larger than this is not one we read back.
constexpr size_t kMaxKnownHostsBytes = 16u << 20;
// The file of our own that ssh writes an unknown key to holds one line.
constexpr size_t kMaxFetchedBytes = 64u << 10;

// How a host-key connection ended: the key matched (ssh went on to a login
// it was not let try, or one it needed none for), or ssh's failure code.
int HostKeyRun(const THostKeyRun& Run, const std::string& Computer, const std::string& User,
               TProcessResult& Result)
{
    TProcessRun run;
    run.Argv = HostKeyArgv(Computer, User, Run);
    run.TimeoutMs = kHostKeyTimeoutMs;
    RunProcess(run, Result);
    if (Result.bExited && Result.ExitCode == 0)
        return 0;
    const int error = static_cast<int>(ErrorFromRun(Result));
    return error == EACCES ? 0 : error;
}

bool AcceptableUser(const std::string& User)
{
    if (!User.empty() && User.front() == '-')
        return false;
    for (char c : User)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool AcceptableDestination(const std::string& Computer, const std::string& User)
{
    return !IsLocalComputerName(Computer) && IsAcceptableComputerName(Computer) &&
           AcceptableUser(User);
}

// A folder of our own for the known_hosts files that hold one key; gone
// with its files when the holder goes.
class TScratchFolder {
public:
    TScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tessaline-hostkey-XXXXXX";
        if (::mkdtemp(pattern.data()))
            sPath = pattern;
    }
    ~TScratchFolder()
    {
        if (sPath.empty())
            return;
        ::unlink(File().c_str());
        ::rmdir(sPath.c_str());
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    bool Valid() const { return !sPath.empty(); }
    std::string File() const { return sPath + "/known_hosts"; }

private:
    std::string sPath;
};

// Reads at most Max bytes of Path; a missing file reads as empty. The
// administrator's known_hosts may be a link (kept with their other files),
// as ssh allows.
int ReadFile(const std::string& Path, size_t Max, std::string& Text)
{
    Text.clear();
    TFileDescriptor fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return errno == ENOENT ? 0 : errno;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (Text.size() + static_cast<size_t>(n) > Max)
            return EFBIG;
        Text.append(buffer, static_cast<size_t>(n));
    }
}

int WriteFile(const std::string& Path, const std::string& Text, bool bCreate)
{
    TFileDescriptor fd(
        ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | (bCreate ? O_CREAT | O_EXCL : 0), 0600));
    if (!fd.Valid())
        return errno;
    for (size_t done = 0; done < Text.size();) {
        const ssize_t n = ::write(fd.Get(), Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<size_t>(n);
    }
    // Rewriting in place keeps the file's owner and rights as they were.
    return ::ftruncate(fd.Get(), static_cast<off_t>(Text.size())) == 0 ? 0 : errno;
}

std::vector<std::string_view> Lines(std::string_view Text)
{
    std::vector<std::string_view> lines;
    while (!Text.empty()) {
        const size_t end = Text.find('\n');
        lines.push_back(Text.substr(0, end == std::string_view::npos ? Text.size() : end + 1));
        Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
    }
    return lines;
}

// The lines of After that Before does not hold (each line of Before
// answers for one of After).
std::vector<std::string_view> AddedLines(std::string_view Before, std::string_view After)
{
    std::vector<std::string_view> old = Lines(Before), added;
    for (std::string_view line : Lines(After)) {
        bool bOld = false;
        for (std::string_view& o : old)
            if (o.data() != nullptr && o == line) {
                o = std::string_view();
                bOld = true;
                break;
            }
        if (!bOld)
            added.push_back(line);
    }
    return added;
}

} // namespace

THostKeyCheck CheckHostKey(const std::string& Computer, const std::string& User)
{
    THostKeyCheck check;
    if (!AcceptableDestination(Computer, User)) {
        check.Error = EINVAL;
        return check;
    }
    TProcessResult result;
    const int error = HostKeyRun(THostKeyRun{}, Computer, User, result);
    if (error == 0) {
        check.State = THostKeyCheck::TState::Known;
        return check;
    }
    if (error == EKEYREJECTED) {
        check.State = THostKeyCheck::TState::Changed;
        TChangedKey changed;
        if (ParseChangedKeyText(result.Err, changed)) {
            check.File = changed.File;
            check.Line = changed.Line;
            check.NewFingerprint = changed.Fingerprint;
        }
        return check;
    }
    if (error != ENOKEY) {
        check.Error = error;
        return check;
    }
    // Unknown: ssh writes the server's key to a file of our own, plain.
    TScratchFolder scratch;
    if (!scratch.Valid() || (check.Error = WriteFile(scratch.File(), std::string(), true)) != 0) {
        check.Error = check.Error ? check.Error : errno;
        return check;
    }
    THostKeyRun fetch;
    fetch.KnownHostsFile = scratch.File();
    fetch.bAcceptNew = true;
    const int fetchError = HostKeyRun(fetch, Computer, User, result);
    std::string fetched;
    if ((check.Error = ReadFile(scratch.File(), kMaxFetchedBytes, fetched)) != 0)
        return check;
    THostKey key;
    bool bFound = false;
    for (std::string_view line : Lines(fetched))
        if ((bFound = ParseKnownHostsLine(line, key)))
            break;
    if (!bFound) {
        check.Error = fetchError != 0 ? fetchError : EPROTO;
        return check;
    }
    check.State = THostKeyCheck::TState::Unknown;
    check.Type = key.Type;
    check.Blob = key.Blob;
    check.Fingerprint = FingerprintLine(key);
    return check;
}

int TrustHostKey(const std::string& Computer, const std::string& User, const THostKeyCheck& Check,
                 std::string& File)
{
    THostKey shown;
    if (Check.State != THostKeyCheck::TState::Unknown || !AcceptableDestination(Computer, User) ||
        !ParseKnownHostsLine("* " + Check.Type + " " + Check.Blob, shown) ||
        shown.Type != Check.Type || shown.Blob != Check.Blob)
        return EINVAL;
    const std::string algorithms = HostKeyAlgorithmsFor(shown.Type);
    if (algorithms.empty())
        return EINVAL;

    // The file ssh adds to, as the user's configuration names it.
    TProcessRun resolve;
    resolve.Argv = ResolveArgv(Computer, User);
    resolve.TimeoutMs = kHostKeyTimeoutMs;
    TProcessResult result;
    RunProcess(resolve, result);
    if (!result.bExited || result.ExitCode != 0)
        return static_cast<int>(ErrorFromRun(result));
    std::string file;
    if (!ParseUserKnownHostsFile(result.Out, file))
        return ENOENT;

    // The server must still show the key shown, and only it: checked against
    // a file that holds it alone, for any name ssh looks it up by.
    {
        TScratchFolder scratch;
        if (!scratch.Valid())
            return errno;
        if (const int error =
                WriteFile(scratch.File(), "* " + shown.Type + " " + shown.Blob + "\n", true))
            return error;
        THostKeyRun verify;
        verify.KnownHostsFile = scratch.File();
        verify.HostKeyAlgorithms = algorithms;
        const int error = HostKeyRun(verify, Computer, User, result);
        if (error == ENOKEY || error == EKEYREJECTED)
            return EKEYREJECTED;
        if (error != 0)
            return error;
    }

    std::string before, after;
    if (const int error = ReadFile(file, kMaxKnownHostsBytes, before))
        return error;
    THostKeyRun add;
    add.bAcceptNew = true;
    add.HostKeyAlgorithms = algorithms;
    const int addError = HostKeyRun(add, Computer, User, result);
    if (const int error = ReadFile(file, kMaxKnownHostsBytes, after))
        return error;

    // What ssh added is read back: a key other than the one shown (the
    // server changed it in between) is taken out again.
    bool bAdded = false, bOther = false;
    std::string kept;
    const std::vector<std::string_view> added = AddedLines(before, after);
    for (std::string_view line : Lines(after)) {
        THostKey key;
        bool bNew = false;
        for (std::string_view a : added)
            bNew = bNew || a.data() == line.data();
        if (bNew && ParseKnownHostsLine(line, key)) {
            if (key == shown) {
                bAdded = true;
            } else {
                bOther = true;
                continue;
            }
        }
        kept.append(line);
    }
    if (bOther) {
        if (const int error = WriteFile(file, kept, false))
            return error;
        return EKEYREJECTED;
    }
    if (!bAdded) {
        // Nothing new: fine only when the key is on record now all the same.
        if (addError != 0)
            return addError;
        TProcessResult known;
        if (HostKeyRun(THostKeyRun{}, Computer, User, known) != 0)
            return EIO;
    }
    File = file;
    return 0;
}
