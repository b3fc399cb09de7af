// The comma-separated text that AddData reads, a character at a time.
#include "report/ReportModelUnit.h"

#include "report/ReportText.h"

namespace {

enum class TIngestState { Header, FieldStart, Plain, Quoted, Escaped, AfterQuote };

constexpr char16_t kLF = 10;
constexpr char16_t kCR = 13;
constexpr char16_t kBlank = 32;
constexpr char16_t kQuote = 34;
constexpr char16_t kComma = 44;
constexpr char16_t kBackslash = 92;

} // namespace

void TReportModel::AddData(const QString& sTarget, const QString& sData, bool bHeader)
{
    // Decided once: a header line read later in this text adds nothing once
    // the first one has made the header known.
    const bool bFresh = poHeaderList.size() == 1;
    TIngestState state = bHeader ? TIngestState::Header : TIngestState::FieldStart;
    QString sName;
    QString sField;
    // A plain value is taken from the text in one piece, from where it
    // starts, unless a line feed inside it is to be left out.
    qsizetype iPlainStart = 0;
    bool bPlainHasLF = false;
    auto plainValue = [&](qsizetype iEnd) {
        const QStringView sRaw = QStringView(sData).mid(iPlainStart, iEnd - iPlainStart);
        if (!bPlainHasLF)
            return TrimControls(sRaw).toString();
        QString sKept;
        for (const QChar qc : sRaw)
            if (qc.unicode() != kLF)
                sKept.append(qc);
        return TrimControls(sKept);
    };
    QStringList poPendingRow;
    poPendingRow.reserve(poHeaderList.size());
    poPendingRow.append(sTarget);

    const qsizetype n = sData.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar qc = sData.at(i);
        const char16_t c = qc.unicode();
        if (c == kLF) {
            bPlainHasLF = true;
            continue;
        }
        switch (state) {
        case TIngestState::Header:
            if (c == kCR || c == kComma) {
                if (bFresh)
                    AppendHeader(TrimControls(sName));
                sName.clear();
                if (c == kCR)
                    state = TIngestState::FieldStart;
            } else if (c != kBlank) {
                sName.append(qc);
            }
            break;
        case TIngestState::FieldStart:
            if (c == kBlank)
                break;
            if (c == kQuote) {
                sField.clear();
                state = TIngestState::Quoted;
            } else if (c == kComma) {
                poPendingRow.append(QString());
            } else {
                // A CR here starts a plain field too; trimming removes it.
                iPlainStart = i;
                bPlainHasLF = false;
                state = TIngestState::Plain;
            }
            break;
        case TIngestState::Plain:
            if (c == kCR || c == kComma) {
                poPendingRow.append(plainValue(i));
                if (c == kCR)
                    CommitRow(sTarget, poPendingRow);
                state = TIngestState::FieldStart;
            }
            break;
        case TIngestState::Quoted:
            if (c == kBackslash)
                state = TIngestState::Escaped;
            else if (c == kQuote)
                state = TIngestState::AfterQuote;
            else
                sField.append(qc);
            break;
        case TIngestState::Escaped:
            sField.append(qc);
            state = TIngestState::Quoted;
            break;
        case TIngestState::AfterQuote:
            if (c == kCR || c == kComma) {
                poPendingRow.append(sField);
                sField.clear();
                if (c == kCR)
                    CommitRow(sTarget, poPendingRow);
                state = TIngestState::FieldStart;
            }
            break;
        }
    }
    // A last line without CR is incomplete and dropped.
}

void TReportModel::CommitRow(const QString& sTarget, QStringList& poPendingRow)
{
    AddRow(sTarget, std::move(poPendingRow));
    poPendingRow = QStringList();
    poPendingRow.reserve(poHeaderList.size());
    poPendingRow.append(sTarget);
}

void TReportModel::AppendHeader(const QString& sName)
{
    poHeaderList.append(sName);
    ++iHeaderGeneration;
}
