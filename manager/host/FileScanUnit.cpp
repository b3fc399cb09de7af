/*
 * Walks a directory tree, one entry per Next call, with a stack of paths still to be listed. Start
 * pushes the root; Next reads on in the open listing and, when that ends, opens the path pushed
 * last. ReadListing fills a raw record, from which ReadEntry sets the result fields and pushes
 * subdirectories. A directory is thus reported before its contents, which follow only after the
 * rest of its parent's listing.
 */
#include "FileScanUnit.h"

#include "HostTextUnit.h"

#include <QFile>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
constexpr QChar kSeparator = u'/';
const QString kThisDir = QStringLiteral(".");
const QString kParentDir = QStringLiteral("..");

// Days from 30 December 1899 to 1 January 1970.
constexpr int64_t kEpochDays = 25569;

// Counts years from March, so that a leap day comes last, in eras of 400 years or 146097 days. For
// 1 January 1970, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
// gives 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}

bool FileTimeToDateTime(int64_t iSeconds, TDateTime& dtResult)
{
    time_t t = static_cast<time_t>(iSeconds);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return false;
    const int iSecond = local.tm_sec - local.tm_sec % 2; // two-second packing
    const int64_t iDays = DaysFromCivil(int64_t(local.tm_year) + 1900, unsigned(local.tm_mon + 1),
                                        unsigned(local.tm_mday)) +
                          kEpochDays;
    // The time of day is the fraction: local noon on 2 January 1970 gives 25570.5.
    const double dFraction = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + iSecond) / 86400.0;
    dtResult = static_cast<double>(iDays) + dFraction;
    return true;
}

TFileScan::~TFileScan() { CloseListing(); }

void TFileScan::Start(const QString& sDirectory, bool bSubDirectories)
{
    QString d = TrimBlanks(sDirectory);
    _bSubdirectories = bSubDirectories;
    // ReadEntry joins directory and name without a separator, so the path must end in one. An
    // empty path stays empty, which leaves the names relative.
    if (!d.isEmpty() && !d.endsWith(kSeparator))
        d += kSeparator;
    poStack.append(d);
    bFirstTime = true;
}

bool TFileScan::Next()
{
    if (bFirstTime) {
        bFirstTime = false;
        return OpenNextDirectory();
    }
    if (ReadListing()) {
        ReadEntry();
        return true;
    }
    return OpenNextDirectory();
}

bool TFileScan::OpenNextDirectory()
{
    // A directory that does not open leaves hDir null, ReadListing fails, and the loop goes on to
    // the next path.
    while (!poStack.isEmpty()) {
        sCurrentDir = poStack.takeLast();
        if (bStartCalled)
            CloseListing();
        // An empty directory text lists the current directory.
        const QByteArray sPath = QFile::encodeName(sCurrentDir.isEmpty() ? kThisDir : sCurrentDir);
        sSearchRec.hDir = opendir(sPath.constData());
        bStartCalled = true;
        if (ReadListing()) {
            ReadEntry();
            return true;
        }
    }
    return false;
}

// Advances the open listing to its next entry and fills the record.
bool TFileScan::ReadListing()
{
    if (!sSearchRec.hDir)
        return false;
    errno = 0;
    const dirent* entry = readdir(sSearchRec.hDir);
    if (!entry)
        return false;
    sSearchRec.sName = QFile::decodeName(entry->d_name);
    sSearchRec.iAttributes = 0;
    sSearchRec.iSize = 0;
    sSearchRec.bHasTime = false;
    if (entry->d_name[0] == '.')
        sSearchRec.iAttributes |= kAttrHidden;
    struct stat st {};
    // Links are not followed: a link to a directory counts as no directory, so the walk cannot
    // circle through it.
    if (fstatat(dirfd(sSearchRec.hDir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            sSearchRec.iAttributes |= kAttrDirectory;
        else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            sSearchRec.iAttributes |= kAttrSystem;
        sSearchRec.iSize = st.st_size;
        sSearchRec.iModified = st.st_mtim.tv_sec;
        sSearchRec.bHasTime = true;
    } else if (entry->d_type == DT_DIR) {
        // Gone or unreadable since the listing named it: keep what readdir knew.
        sSearchRec.iAttributes |= kAttrDirectory;
    }
    return true;
}

void TFileScan::ReadEntry()
{
    _sName = sSearchRec.sName;
    _sFullName = sCurrentDir + _sName;
    _bHidden = sSearchRec.iAttributes & kAttrHidden;
    _bSystem = sSearchRec.iAttributes & kAttrSystem;
    _bDirectory = sSearchRec.iAttributes & kAttrDirectory;
    _iSize = static_cast<int32_t>(static_cast<uint32_t>(sSearchRec.iSize));
    TDateTime dtDate = 0;
    if (sSearchRec.bHasTime && FileTimeToDateTime(sSearchRec.iModified, dtDate))
        _sDate = dtDate;
    // Both dot entries are reported but not pushed, or the walk would list the same directory
    // again or climb out of it.
    if (_bDirectory && _sName != kThisDir && _sName != kParentDir && _bSubdirectories) {
        // Zero means no limit. With a limit of 3, /a/b is pushed, while /a/b/c is reported but not
        // entered.
        if (!(_iMaxPathDepth != 0 && CountBackslashes(_sFullName) >= _iMaxPathDepth))
            poStack.append(sCurrentDir + _sName + kSeparator);
    }
}

void TFileScan::CloseListing()
{
    if (sSearchRec.hDir) {
        closedir(sSearchRec.hDir);
        // Cleared so that a second call, such as the destructor's, does not close the handle
        // twice.
        sSearchRec.hDir = nullptr;
    }
}

int32_t TFileScan::CountBackslashes(const QString& Text)
{
    return static_cast<int32_t>(Text.count(kSeparator));
}
