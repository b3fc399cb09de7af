#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "CredentialStore.h"
#include "PasswordUnit.h"
#include "SettingsStore.h"

// The manual computer entries, the remembered credentials and the main
// window's size.
//
// The routines without a store argument work on the machine-wide store
// (SettingsLocation.h): each opens it, does its work in one transaction and
// closes it again. The remembered credentials are the running user's own
// (UserCredentials.h); what an earlier version kept of them in the shared
// store is moved to the first user who loads or saves credentials. None
// reports a failure: an unavailable store reads as empty and takes no
// changes.

void LoadComputerList(QStringList& List);
void SaveComputerList(const QStringList& List);
// True when the three texts together hold more than blanks and control characters.
bool LoadCredentials(QString& UserName, QString& Password, QString& Domain);
// Three empty texts forget the credentials.
void SaveCredentials(const QString& UserName, const QString& Password, const QString& Domain);
// The main window's size as it was last left; false when none is stored or
// what is stored is not two plain numbers from 1 to MaxWindowSide.
bool LoadWindowSize(QSize& Size);
void SaveWindowSize(const QSize& Size);
constexpr int MaxWindowSide = 16384;
// Whether Kill, Reset and Log Off ask before they run: yes unless "0" is stored.
bool LoadConfirmCommands();
void SaveConfirmCommands(bool bConfirm);

// The same steps on a given store, for other stores and for tests.
void LoadComputerList(TSettingsStore& Store, QStringList& List);
void SaveComputerList(TSettingsStore& Store, const QStringList& List);
bool LoadCredentials(TSettingsStore& Store, const TKeyFiller& Filler, QString& UserName,
                     QString& Password, QString& Domain);
void SaveCredentials(TSettingsStore& Store, const TKeyFiller& Filler, const QString& UserName,
                     const QString& Password, const QString& Domain);
bool LoadWindowSize(TSettingsStore& Store, QSize& Size);
void SaveWindowSize(TSettingsStore& Store, const QSize& Size);
bool LoadConfirmCommands(TSettingsStore& Store);
void SaveConfirmCommands(TSettingsStore& Store, bool bConfirm);
// Takes the credentials out of the shared store and, unless Own already
// remembers some, into Own; they stay where they are when Own cannot take them.
void MoveSharedCredentials(TSettingsStore& Shared, const TKeyFiller& Filler, TCredentialStore& Own);

namespace SettingsText {
inline const QStringList TessalineKey = {QStringLiteral("Software"), QStringLiteral("Corvanta"),
                                         QStringLiteral("Tessaline")};
inline const QString ComputersKey = QStringLiteral("Computers");
inline const QString UserNameWritten = QStringLiteral("UserName");
inline const QString UserNameRead = QStringLiteral("Username");
inline const QString Password = QStringLiteral("Password");
inline const QString Domain = QStringLiteral("Domain");
inline const QString WindowKey = QStringLiteral("Window");
inline const QString Width = QStringLiteral("Width");
inline const QString Height = QStringLiteral("Height");
inline const QString ConfirmCommands = QStringLiteral("ConfirmCommands");
} // namespace SettingsText
