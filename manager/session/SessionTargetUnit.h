#pragma once
// What one operation of the session screen works on: the computers named for
// a listing and the credentials every request carries. The main window
// gathers it from the start and browsing screens whenever an operation starts.
#include <QString>
#include <QStringList>

struct TCredentials {
    QString UserName;
    QString Password;
    QString Domain;
};

struct TSessionTarget {
    // Each name once, in the order of first appearance.
    QStringList Computers;
    TCredentials Credentials;

    // Appends sName unless a name equal to it, letter case aside, is there.
    void AddComputer(const QString& sName)
    {
        if (!Computers.contains(sName, Qt::CaseInsensitive))
            Computers.append(sName);
    }
};
