/*
 * Ties a computer name, an account and a password to a hold on an ssh master from a shared
 * registry. NetConnect takes the hold and NetDisconnect lets it go, both giving 0 or an
 * errno-style code; the local computer needs no master. The password stays for later connects
 * until destruction or move assignment wipes it.
 */
#include "NetConnectUnit.h"

#include "MasterRegistryUnit.h"
#include "SecretMemoryUnit.h"
#include "sshlink/ComputerName.h"
#include "sshlink/ControlPath.h"

#include <cerrno>

TShareConnection::TShareConnection(const QString& Computer, const QString& UserName,
                                   const QString& Password,
                                   std::shared_ptr<TMasterRegistry> Masters)
    : sComputer(Computer), sUserName(UserName),
      // A copy of its own, so the wipe reaches the only buffer it holds.
      sPassword(DeepCopy(Password)), poMasters(std::move(Masters))
{
    if (!sPassword.isEmpty())
        HoldingPassword();
}

TShareConnection::~TShareConnection() { WipeText(sPassword); }

TShareConnection::TShareConnection(TShareConnection&& Other) noexcept
    : sComputer(std::move(Other.sComputer)), sUserName(std::move(Other.sUserName)),
      sPassword(std::move(Other.sPassword)), poMasters(std::move(Other.poMasters)),
      Master(std::move(Other.Master))
{
}

TShareConnection& TShareConnection::operator=(TShareConnection&& Other) noexcept
{
    if (this != &Other) {
        // Wiped before the move below, which would otherwise let the old password's buffer go with
        // its text intact.
        WipeText(sPassword);
        Master = std::move(Other.Master);
        sComputer = std::move(Other.sComputer);
        sUserName = std::move(Other.sUserName);
        sPassword = std::move(Other.sPassword);
        poMasters = std::move(Other.poMasters);
    }
    return *this;
}

int NetConnect(TShareConnection& Connection)
{
    // An earlier hold goes first, so a failure below cannot leave the connection on its former
    // master.
    Connection.Master.Release();
    const std::string computer = Connection.sComputer.toStdString();
    // The local computer needs no connection: the plug-in reads its /proc.
    if (sshlink::IsLocalComputerName(computer))
        return 0;
    if (!sshlink::IsAcceptableComputerName(computer) || !Connection.poMasters)
        return EINVAL;
    const std::string dir = sshlink::ControlDirectory();
    int error = 0;
    if (!sshlink::CheckControlDirectory(dir, true, error))
        return error;
    // Open gets only a view of this second plain copy, so it must last through the call; it is
    // wiped whether Open succeeds or fails.
    QByteArray password = Connection.sPassword.toUtf8();
    error = Connection.poMasters->Open(dir, computer, Connection.sUserName.toStdString(),
                                       std::string_view(password.constData(), password.size()),
                                       Connection.Master);
    WipeBytes(password);
    return error;
}

int NetDisconnect(TShareConnection& Connection)
{
    if (sshlink::IsLocalComputerName(Connection.sComputer.toStdString()))
        return 0;
    // The registry may keep the master for the next run, so 0 does not mean that ssh has ended.
    return Connection.Master.Release();
}
