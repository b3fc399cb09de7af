#pragma once
// TFileScan walks a directory, and optionally its subdirectories, one entry
// at a time: Start once, then Next until it gives false, reading the current
// entry from the properties after each true. Directories still to be listed
// wait on a stack, so the caller can stop at any entry.
//
// Threads: a scanner is used by one thread at a time and holds no lock.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <dirent.h>

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

// The open listing and its current entry.
struct TSearchRec {
    DIR* hDir = nullptr;
    QString sName;
    uint32_t iAttributes = 0;
    int64_t iSize = 0;
    int64_t iModified = 0; // seconds since the epoch
    bool bHasTime = false;
};

class TFileScan {
public:
    static constexpr uint32_t kAttrHidden = 0x2;
    static constexpr uint32_t kAttrSystem = 0x4;
    static constexpr uint32_t kAttrDirectory = 0x10;

    TFileScan() = default;
    ~TFileScan();
    TFileScan(const TFileScan&) = delete;
    TFileScan& operator=(const TFileScan&) = delete;

    void Start(const QString& sDirectory, bool bSubDirectories);
    bool Next();

    const QString& sName() const { return _sName; }
    const QString& sFullName() const { return _sFullName; }
    bool bHidden() const { return _bHidden; }
    bool bSystem() const { return _bSystem; }
    bool bDirectory() const { return _bDirectory; }
    TDateTime sDate() const { return _sDate; }
    int32_t iSize() const { return _iSize; }
    int32_t iMaxPathDepth() const { return _iMaxPathDepth; }
    void setMaxPathDepth(int32_t iDepth) { _iMaxPathDepth = iDepth; }

    // Path separators in Text; the depth limit is measured with it.
    static int32_t CountBackslashes(const QString& Text);

private:
    bool OpenNextDirectory();
    void ReadEntry();
    bool ReadListing();
    void CloseListing();

    TSearchRec sSearchRec;
    QStringList poStack;
    bool bStartCalled = false;
    bool bFirstTime = false;
    QString sCurrentDir;
    bool _bSubdirectories = false;
    QString _sName;
    QString _sFullName;
    bool _bHidden = false;
    bool _bSystem = false;
    bool _bDirectory = false;
    TDateTime _sDate = 0;
    int32_t _iSize = 0;
    int32_t _iMaxPathDepth = 0;
};

// The packed two-second local date-time of a modification time; false when
// the time cannot be expressed.
bool FileTimeToDateTime(int64_t iSeconds, TDateTime& dtResult);
