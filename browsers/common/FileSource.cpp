/*
 * Reads regular files and expands glob patterns on the real file system, both within bounds the
 * caller sets. Read checks the descriptor it has opened and then fills the text up to the limit.
 * Glob hands glob(3) its own folder functions, which count entries down through a thread-local
 * pointer to the caller's budget. That pointer must be set before glob runs.
 */
#include "FileSource.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {

namespace {

// Owns one descriptor and closes it on every way out of Read. It cannot be copied, since two
// owners would close the same number twice.
class TFd {
public:
    explicit TFd(int iFd) : iFd(iFd) {}
    ~TFd()
    {
        if (iFd >= 0)
            ::close(iFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return iFd; }

private:
    int iFd;
};

// Folder entries the current Glob may still read: a pattern such as
// /*/*/*/* would otherwise walk much of the file system before it returns.
thread_local size_t* tGlobEntriesLeft = nullptr;

void* GlobOpenDir(const char* Path) { return ::opendir(Path); }
struct dirent* GlobReadDir(void* Dir)
{
    // A null here looks to glob like the end of the folder, so a spent budget raises no error and
    // the matches found so far still come back. "." and ".." use up entries too.
    if (*tGlobEntriesLeft == 0)
        return nullptr;
    struct dirent* entry = ::readdir(static_cast<DIR*>(Dir));
    if (entry)
        --*tGlobEntriesLeft;
    return entry;
}
void GlobCloseDir(void* Dir) { ::closedir(static_cast<DIR*>(Dir)); }
int GlobLstat(const char* Path, struct stat* St) { return ::lstat(Path, St); }
int GlobStat(const char* Path, struct stat* St) { return ::stat(Path, St); }

class TSystemFiles final : public TFileSource {
public:
    bool Read(const std::string& Path, size_t iMaxBytes, std::string& Text) override
    {
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The type is then asked of
        // the descriptor, not the path, so the file checked is the file read.
        TFd fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        Text.clear();
        char buffer[65536];
        while (Text.size() < iMaxBytes) {
            const size_t want = std::min(sizeof(buffer), iMaxBytes - Text.size());
            // One read may return less than asked, so the loop runs until end of file or the
            // limit; a call interrupted by a signal is repeated.
            const ssize_t got = ::read(fd.Get(), buffer, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                break;
            Text.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    std::vector<std::string> Glob(const std::string& Pattern, size_t iMax,
                                  size_t& iEntriesLeft) override
    {
        std::vector<std::string> paths;
        glob_t found{};
        found.gl_opendir = GlobOpenDir;
        found.gl_readdir = GlobReadDir;
        found.gl_closedir = GlobCloseDir;
        found.gl_lstat = GlobLstat;
        found.gl_stat = GlobStat;
        // glob passes its callbacks no user data, hence the thread-local; being per thread, it
        // keeps searches on different threads from spending each other's budget.
        tGlobEntriesLeft = &iEntriesLeft;
        // Without GLOB_NOCHECK a pattern that matches nothing gives an error code, and so an empty
        // result. iMax is applied after glob has sorted, which keeps the first paths in order.
        if (::glob(Pattern.c_str(), GLOB_ALTDIRFUNC, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc && paths.size() < iMax; ++i)
                paths.emplace_back(found.gl_pathv[i]);
        ::globfree(&found);
        return paths;
    }
};

} // namespace

TFileSource& SystemFiles()
{
    static TSystemFiles files;
    return files;
}

} // namespace browser
