#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; every piece of data goes in as a bound parameter.
class TSqliteStatement {
public:
    TSqliteStatement(sqlite3* hDatabase, const char* sSql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    bool IsValid() const { return hStatement != nullptr; }
    TSqliteStatement& Bind(int iIndex, std::int64_t iValue);
    TSqliteStatement& Bind(int iIndex, const QString& sValue);
    TSqliteStatement& BindBlob(int iIndex, const QByteArray& Data);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Runs to the end; true when it finished without error.
    bool Run();

    std::int64_t ColumnInt(int iColumn) const;
    QString ColumnText(int iColumn) const;
    QByteArray ColumnBlob(int iColumn) const;

private:
    sqlite3_stmt* hStatement = nullptr;
    bool bBindFailed = false;
};
