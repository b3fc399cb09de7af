#include "session/SessionDetails.h"

#include "HostTextUnit.h"
#include "report/ReportText.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionTexts.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
const QString sLineEnd = QString::fromUtf8(VANTOR_LINE_END);
const QString sDisconnected = QString::fromUtf8(VANTOR_STATE_DISCONNECTED);

// More digits than any time, count or size of a real server holds; a longer
// number is no number, as is anything but plain digits.
constexpr int iMaxDigits = 18;
// A process's load beyond this (a million processors) or memory beyond a
// pebibyte is a broken answer; the caps keep the sums in range.
constexpr double fMaxLoad = 1e10;
constexpr uint64_t iMaxMemoryKiB = uint64_t(1) << 40;

int64_t Number(QStringView sText)
{
    sText = sText.trimmed();
    if (sText.isEmpty() || sText.size() > iMaxDigits)
        return -1;
    int64_t iValue = 0;
    for (QChar c : sText) {
        if (c < u'0' || c > u'9')
            return -1;
        iValue = iValue * 10 + (c.unicode() - u'0');
    }
    return iValue;
}

// Where each column of the listing stands; -1 where its header has none.
struct TColumnsAt {
    explicit TColumnsAt(const QStringList& Header)
    {
        auto at = [&Header](const char* sName) {
            return int(Header.indexOf(QString::fromUtf8(sName)));
        };
        iComputer = at(VANTOR_COLUMN_COMPUTER);
        iName = at(VANTOR_COLUMN_PROCESS_NAME);
        iPid = at(VANTOR_COLUMN_PROCESS_ID);
        iSession = at(VANTOR_COLUMN_SESSION_ID);
        iUser = at(VANTOR_COLUMN_USER_NAME);
        iOwner = at(VANTOR_COLUMN_OWNER);
        iCpu = at(VANTOR_COLUMN_CPU_TIME);
        iMemory = at(VANTOR_COLUMN_MEMORY);
        iAge = at(VANTOR_COLUMN_AGE);
        iKind = at(VANTOR_COLUMN_KIND);
        iState = at(VANTOR_COLUMN_STATE);
        iClient = at(VANTOR_COLUMN_CLIENT);
        iLogon = at(VANTOR_COLUMN_LOGON_TIME);
        iSince = at(VANTOR_COLUMN_DISCONNECTED_SINCE);
        iIdle = at(VANTOR_COLUMN_IDLE);
    }
    int iComputer, iName, iPid, iSession, iUser, iOwner, iCpu, iMemory, iAge, iKind, iState,
        iClient, iLogon, iSince, iIdle;
};

// A field as the report reads the text it would be written into: names
// trimmed, other values trimmed of blanks and controls, no line feed.
QString Kept(const TRawField& Field, bool bName)
{
    QString sValue = FieldValue(Field);
    if (sValue.contains(u'\n'))
        sValue.remove(u'\n');
    return bName ? TrimBlanks(sValue) : TrimControls(sValue);
}

int64_t NumberAt(const TRawFields& Fields, int i)
{
    if (i < 0)
        return -1;
    return Fields[i].bQuoted ? Number(FieldValue(Fields[i])) : Number(Fields[i].sText);
}

uint64_t CountAt(const TRawFields& Fields, int i)
{
    return uint64_t(std::max<int64_t>(NumberAt(Fields, i), 0));
}

// A session as its first row tells it.
TSessionDetails NewSession(const QString& sSession, const TRawFields& f, const TColumnsAt& c)
{
    auto word = [&f](int i) { return i >= 0 ? Kept(f[i], true) : QString(); };
    TSessionDetails s;
    s.sSession = sSession;
    s.sUser = word(c.iUser);
    s.sKind = word(c.iKind);
    s.sState = word(c.iState);
    s.sClient = word(c.iClient);
    s.iLogonTime = NumberAt(f, c.iLogon);
    s.iDisconnectedSince = NumberAt(f, c.iSince);
    s.iIdle = NumberAt(f, c.iIdle);
    return s;
}

// The last raw text of a column and the value made of it: rows of a listing
// repeat their computer, and the rows of a session its number and user, so
// equal fields share one text.
struct TSharedValue {
    bool bSet = false;
    bool bQuoted = false;
    QString sRaw;
    QString sValue;

    const QString& Of(const TRawField& Field, bool bName)
    {
        if (!bSet || Field.bQuoted != bQuoted || Field.sText != sRaw) {
            bSet = true;
            bQuoted = Field.bQuoted;
            sRaw = Field.sText.toString();
            sValue = Kept(Field, bName);
        }
        return sValue;
    }
};

// A process's owner for the report: nothing where it is the session's user,
// as on most rows, so those rows store no text; else one text per name,
// shared by every row of the listing that names it.
class TOwners {
public:
    QString Of(const TRawField& Owner, const TRawField& User, const QString& sUser)
    {
        if (Owner.bQuoted == User.bQuoted && Owner.sText == User.sText)
            return QString();
        QString sOwner = Kept(Owner, true);
        if (sOwner.isEmpty() || sOwner == sUser)
            return QString();
        auto found = Names.constFind(sOwner);
        if (found == Names.cend())
            found = Names.insert(sOwner);
        return *found;
    }

private:
    QSet<QString> Names;
};

// How many columns lead both headers, with and without details.
constexpr int iListingColumns = 5;

// Hundredths of a percent of one processor: over the interval since the
// previous sample of the same process, else since its start.
int64_t Load(const TProcessSample& Now, std::span<const TProcessSample> Previous)
{
    auto before =
        std::lower_bound(Previous.begin(), Previous.end(), Now.iPid,
                         [](const TProcessSample& p, uint32_t iPid) { return p.iPid < iPid; });
    double fCpu = double(Now.iCpuMs);
    double fAge = double(Now.iAgeMs);
    if (before != Previous.end() && before->iPid == Now.iPid && Now.iAgeMs > before->iAgeMs) {
        fCpu = Now.iCpuMs > before->iCpuMs ? double(Now.iCpuMs - before->iCpuMs) : 0.0;
        fAge = double(Now.iAgeMs - before->iAgeMs);
    }
    if (fAge <= 0)
        return 0;
    return int64_t(std::lround(std::min(fCpu * 10000.0 / fAge, fMaxLoad)));
}

const QStringList& ReportColumns()
{
    static const QStringList columns = HeaderColumns(QString::fromUtf8(SessionText::ReportHeader));
    return columns;
}
} // namespace

int64_t TSessionDetails::DisconnectedFor() const
{
    if (sState != sDisconnected || iDisconnectedSince < 0 || iServerNow < 0)
        return -1;
    return std::max<int64_t>(iServerNow - iDisconnectedSince, 0);
}

TListingRead ReadListing(const QString& sListing, std::span<const TProcessSample> Previous,
                         int64_t iLocalNow)
{
    TListingRead read;
    const QStringView listing(sListing);
    qsizetype iLineEnd = listing.indexOf(sLineEnd);
    const QStringList header =
        HeaderColumns((iLineEnd < 0 ? listing : listing.left(iLineEnd)).toString());
    const TColumnsAt c(header);
    read.bDetails = c.iKind >= 0;
    QHash<QString, int> sessionAt;
    std::vector<uint64_t> oldestMs;         // per session, its oldest process's age
    std::vector<TSharedValue> sessionTexts; // per session, its number's text
    std::vector<TSharedValue> userTexts;    // per session, its user's text
    std::vector<QString> words;             // per session, SessionWords
    TSharedValue computerText;
    TOwners owners;
    TRawFields fields;
    QStringList split; // a row the plain reading could not take
    // What follows the last line end, empty or cut off, is no row.
    for (qsizetype iAt = iLineEnd + sLineEnd.size(); iLineEnd >= 0;
         iAt = iLineEnd + sLineEnd.size()) {
        iLineEnd = listing.indexOf(sLineEnd, iAt);
        if (iLineEnd < 0)
            break;
        const QStringView line = listing.mid(iAt, iLineEnd - iAt);
        TListingRow row;
        SplitRawFields(line, fields);
        // A header without a session column makes no session of any row.
        if (fields.size() != header.size() || c.iSession < 0) {
            // Too few fields, or a name with commas from a plug-in that
            // quotes nothing: the plain reading decides.
            split = SplitListingRow(line.toString(), header);
            if (split.isEmpty() || c.iSession < 0) {
                // No row of this header: its leading fields where the
                // report would have read them, and no session.
                row.sLine = line.toString();
                for (qsizetype k = 0; k < fields.size() && k < iListingColumns; ++k)
                    row.Values.append(Kept({fields[k].sText, false}, false));
                while (row.Values.size() < ReportColumns().size())
                    row.Values.append(QString());
                read.Rows.push_back(std::move(row));
                continue;
            }
            fields.clear();
            for (const QString& sValue : split)
                fields.append({QStringView(sValue), false});
        }
        const QString sSession = Kept(fields[c.iSession], true);
        auto found = sessionAt.constFind(sSession);
        if (found == sessionAt.constEnd()) {
            found = sessionAt.insert(sSession, int(read.Sessions.size()));
            read.Sessions.push_back(NewSession(sSession, fields, c));
            oldestMs.push_back(0);
            sessionTexts.emplace_back();
            userTexts.emplace_back();
            words.push_back(SessionWords(read.Sessions.back()));
        }
        row.iSession = found.value();
        const size_t s = size_t(row.iSession);
        TSessionDetails& session = read.Sessions[s];

        TProcessSample sample;
        const int64_t iPid = NumberAt(fields, c.iPid);
        sample.iCpuMs = CountAt(fields, c.iCpu);
        sample.iAgeMs = CountAt(fields, c.iAge);
        sample.iMemoryKiB = std::min(CountAt(fields, c.iMemory), iMaxMemoryKiB);
        if (iPid >= 0 && iPid <= int64_t(UINT32_MAX)) {
            sample.iPid = uint32_t(iPid);
            if (read.bDetails)
                sample.iLoad = Load(sample, Previous);
            read.Samples.push_back(sample);
        }
        session.iLoad += sample.iLoad;
        session.iMemoryKiB += sample.iMemoryKiB;
        ++session.iProcesses;
        oldestMs[s] = std::max(oldestMs[s], sample.iAgeMs);

        static const TRawField none;
        auto at = [&fields](int i) -> const TRawField& { return i >= 0 ? fields[i] : none; };
        row.Values.reserve(8);
        row.Values.append(computerText.Of(at(c.iComputer), false));
        row.Values.append(Kept(at(c.iName), true));
        row.Values.append(Kept(at(c.iPid), false));
        row.Values.append(sessionTexts[s].Of(at(c.iSession), false));
        const QString& sUser = userTexts[s].Of(at(c.iUser), true);
        row.Values.append(sUser);
        row.Values.append(session.sState);
        row.Values.append(words[s]);
        row.Values.append(c.iOwner < 0 ? QString()
                                       : owners.Of(fields[c.iOwner], at(c.iUser), sUser));
        read.Rows.push_back(std::move(row));
    }
    std::sort(read.Samples.begin(), read.Samples.end(),
              [](const TProcessSample& a, const TProcessSample& b) { return a.iPid < b.iPid; });

    // A session's earliest process started at its logon time, as long ago as
    // its age says: together they tell the server's clock, whatever the
    // local one says.
    int64_t iServerNow = -1;
    for (size_t s = 0; s < read.Sessions.size(); ++s)
        if (read.Sessions[s].iLogonTime >= 0 && oldestMs[s] > 0)
            iServerNow =
                std::max(iServerNow, read.Sessions[s].iLogonTime + int64_t(oldestMs[s] / 1000));
    if (iServerNow < 0)
        iServerNow = iLocalNow;
    for (TSessionDetails& session : read.Sessions)
        session.iServerNow = iServerNow;
    return read;
}

QString SessionWords(const TSessionDetails& Session)
{
    QStringList words;
    for (const QString& sWord : {Session.sKind, Session.sState, Session.sClient})
        if (!sWord.isEmpty())
            words.append(sWord);
    return words.join(u' ');
}

std::vector<QStringList> ReportRows(const TListingRead& Listing, const std::vector<bool>* Wanted)
{
    std::vector<QStringList> rows;
    rows.reserve(Listing.Rows.size());
    for (const TListingRow& row : Listing.Rows) {
        if (Wanted && (row.iSession < 0 || !(*Wanted)[size_t(row.iSession)]))
            continue;
        rows.push_back(row.Values);
    }
    return rows;
}

QString ReportListingText(const TListingRead& Listing, const std::vector<bool>* Wanted)
{
    QString sText = QString::fromUtf8(SessionText::ReportHeader);
    for (const TListingRow& row : Listing.Rows) {
        if (Wanted && (row.iSession < 0 || !(*Wanted)[size_t(row.iSession)]))
            continue;
        sText += ReportRowText(row.Values, ReportColumns());
        sText += sLineEnd;
    }
    return sText;
}
