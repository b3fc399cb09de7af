/*
 * Wraps an SQLite statement from preparation to finalising, so that callers can chain binds and
 * look for errors once, at the end. A failed prepare or bind makes Step answer SQLITE_MISUSE
 * without running anything, and Run then returns false. Columns are to be read after a Step that
 * gave SQLITE_ROW and before the next one.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

TSqliteStatement::TSqliteStatement(sqlite3* hDatabase, const char* sSql)
{
    if (hDatabase && sqlite3_prepare_v2(hDatabase, sSql, -1, &hStatement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(hStatement);
        hStatement = nullptr;
    }
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(hStatement); }

TSqliteStatement& TSqliteStatement::Bind(int iIndex, std::int64_t iValue)
{
    if (!hStatement || sqlite3_bind_int64(hStatement, iIndex, iValue) != SQLITE_OK)
        bBindFailed = true;
    return *this;
}

// The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the text, so a
// temporary may be passed.
TSqliteStatement& TSqliteStatement::Bind(int iIndex, const QString& sValue)
{
    // utf16() is never null, so an empty text binds as text, not NULL.
    if (!hStatement ||
        sqlite3_bind_text16(hStatement, iIndex, sValue.utf16(), static_cast<int>(sValue.size() * 2),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        bBindFailed = true;
    return *this;
}

TSqliteStatement& TSqliteStatement::BindBlob(int iIndex, const QByteArray& Data)
{
    if (!hStatement ||
        sqlite3_bind_blob(hStatement, iIndex, Data.constData(), static_cast<int>(Data.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        bBindFailed = true;
    return *this;
}

int TSqliteStatement::Step()
{
    if (!hStatement || bBindFailed)
        return SQLITE_MISUSE;
    return sqlite3_step(hStatement);
}

bool TSqliteStatement::Run()
{
    int iResult;
    while ((iResult = Step()) == SQLITE_ROW) {
    }
    return iResult == SQLITE_DONE;
}

std::int64_t TSqliteStatement::ColumnInt(int iColumn) const
{
    return sqlite3_column_int64(hStatement, iColumn);
}

QString TSqliteStatement::ColumnText(int iColumn) const
{
    // The text is fetched first because that call converts it to UTF-16; the byte count then fits
    // it: "PC1" gives 6 bytes, 3 units.
    const void* pText = sqlite3_column_text16(hStatement, iColumn);
    const int iBytes = sqlite3_column_bytes16(hStatement, iColumn);
    if (!pText)
        return QString();
    return QString::fromUtf16(static_cast<const char16_t*>(pText), iBytes / 2);
}

QByteArray TSqliteStatement::ColumnBlob(int iColumn) const
{
    const void* pData = sqlite3_column_blob(hStatement, iColumn);
    const int iBytes = sqlite3_column_bytes(hStatement, iColumn);
    return pData ? QByteArray(static_cast<const char*>(pData), iBytes) : QByteArray();
}
