#pragma once
// What a status log entry offers about a server's host key, and the words
// for what the check and the trust found. An unknown key may be shown and
// trusted; a changed key is only shown, with where the key on record stands.
#include "HostKeyTrustUnit.h"

#include <QString>

enum class THostKeyOfferKind { None, Unknown, Changed };

struct THostKeyOffer {
    THostKeyOfferKind Kind = THostKeyOfferKind::None;
    QString sComputer; // the ssh destination the entry is about
};

// From a log entry's message as the plug-in's failure text stands there
// ("SRV1 -  Could not open connection to server (126)"): the server before
// the first " - ", and the code at the end. Only a remote computer whose
// name ssh would take offers anything.
THostKeyOffer HostKeyOfferFor(const QString& sMessage);

// The status log's words for an entry that offers something (in place of
// the failure words, which the command line shows as they are); empty for
// None.
QString HostKeyOfferWords(THostKeyOfferKind Kind);

// The question shown before trusting an unknown key: the fingerprint as ssh
// prints it and how to compare it.
QString HostKeyQuestion(const QString& sComputer, const THostKeyCheck& Check);

// A status log line: the entry's message, its words below it, and whether
// it shows as a failure.
struct THostKeyLogLine {
    QString sMessage;
    QString sWords;
    bool bError = true;
};

// What a check found that is not a question: a changed key (its words name
// the known_hosts file and line of the key on record; never trusted here),
// a key that is on record now, or the failure of the check.
THostKeyLogLine HostKeyCheckLine(const QString& sComputer, const THostKeyCheck& Check);

// The end of a trust: Error as TrustHostKey gave it, sFile the known_hosts
// file written.
THostKeyLogLine HostKeyTrustLine(const QString& sComputer, const THostKeyCheck& Check, int Error,
                                 const QString& sFile);
