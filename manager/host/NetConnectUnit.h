#pragma once
// The credential connection a worker makes around its plug-in calls: it
// presents the user's credentials to a computer before the plug-in's calls
// reach it. Here that is an OpenSSH master per computer, on which the
// plug-in's calls ride through the control socket named after the computer;
// the local computer needs none.
//
// Threads: a connection belongs to one worker and is used on its thread.
// Ownership: a connection owns the master it opened. The master ends at
// NetDisconnect or when the connection goes, whichever comes first; moving
// the connection moves the master. The password it holds is wiped when it
// goes.

#include "SshMasterUnit.h"

#include <QString>

class TShareConnection {
public:
    TShareConnection() = default;
    TShareConnection(const QString& Computer, const QString& UserName, const QString& Password);
    ~TShareConnection();
    TShareConnection(TShareConnection&& Other) noexcept;
    TShareConnection& operator=(TShareConnection&& Other) noexcept;
    TShareConnection(const TShareConnection&) = delete;
    TShareConnection& operator=(const TShareConnection&) = delete;

    const QString& Computer() const { return sComputer; }
    // As the server is to see it: DOMAIN\user when a domain was given.
    const QString& UserName() const { return sUserName; }
    const QString& Password() const { return sPassword; }
    // True while a master that this connection opened is in its hands.
    bool HoldsMaster() const { return Master.Held(); }

private:
    friend int NetConnect(TShareConnection& Connection);
    friend int NetDisconnect(TShareConnection& Connection);

    QString sComputer;
    QString sUserName;
    QString sPassword;
    TSshMaster Master;
};

// Opens the connection's master with its credentials, ending one it held
// before. 0 on success (always for the local computer), an errno-style code
// otherwise.
int NetConnect(TShareConnection& Connection);

// Ends the master that the connection opened: 0, or ENOTCONN when it holds
// none or another master has taken its socket since (see TSshMaster::End).
int NetDisconnect(TShareConnection& Connection);
