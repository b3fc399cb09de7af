#pragma once
// The credential connection a worker makes around its plug-in calls: it
// presents the user's credentials to a computer before the plug-in's calls
// reach it. Here that is an OpenSSH master per computer and remote account,
// on which the plug-in's calls ride through the control socket named after
// both (the worker tells the plug-in the account); the local computer needs
// none.
//
// Threads: a connection belongs to one worker and is used on its thread.
// Ownership: a connection holds the master of its computer from NetConnect
// to NetDisconnect or until it goes, whichever comes first; the master
// itself belongs to the connection's registry, which keeps it for the next
// run (MasterRegistryUnit.h). Moving the connection moves its hold. The
// password it holds is wiped when it goes.

#include "SshMasterUnit.h"

#include <QString>
#include <memory>

class TMasterRegistry;

class TShareConnection {
public:
    TShareConnection() = default;
    TShareConnection(const QString& Computer, const QString& UserName, const QString& Password,
                     std::shared_ptr<TMasterRegistry> Masters);
    ~TShareConnection();
    TShareConnection(TShareConnection&& Other) noexcept;
    TShareConnection& operator=(TShareConnection&& Other) noexcept;
    TShareConnection(const TShareConnection&) = delete;
    TShareConnection& operator=(const TShareConnection&) = delete;

    const QString& Computer() const { return sComputer; }
    // As the server is to see it: DOMAIN\user when a domain was given.
    const QString& UserName() const { return sUserName; }
    const QString& Password() const { return sPassword; }
    // True while the connection holds a master.
    bool HoldsMaster() const { return Master.Held(); }

private:
    friend int NetConnect(TShareConnection& Connection);
    friend int NetDisconnect(TShareConnection& Connection);

    QString sComputer;
    QString sUserName;
    QString sPassword;
    std::shared_ptr<TMasterRegistry> poMasters;
    TSshMaster Master;
};

// Takes a hold on a master for the connection's computer with its
// credentials, a kept one or a new one, letting go of one it held before. 0
// on success (always for the local computer), an errno-style code
// otherwise; EINVAL without a registry.
int NetConnect(TShareConnection& Connection);

// Lets go of the connection's master, which its registry keeps for the next
// run: 0, or ENOTCONN when it holds none or another master has taken its
// socket since.
int NetDisconnect(TShareConnection& Connection);
