#pragma once

#include <string>

#include <QString>

// The user name, password and domain that the start screen remembers.
struct TRememberedCredentials {
    QString UserName;
    QString Password;
    QString Domain;
};

// True when the three texts together hold more than blanks and control characters.
bool IsRemembered(const TRememberedCredentials& Credentials);

// Where one user's remembered credentials are kept, for that user only.
class TCredentialStore {
public:
    virtual ~TCredentialStore() = default;

    // False when nothing is kept or it cannot be read; a record of empty
    // texts, left by forgetting, is kept like any other.
    virtual bool Load(TRememberedCredentials& Credentials) = 0;
    // Three empty texts forget; false when nothing could be stored.
    virtual bool Save(const TRememberedCredentials& Credentials) = 0;
    // Takes away the record, whatever it holds; true when none is left.
    virtual bool Remove() = 0;
};

// The record as text, one "Name=value" line each for UserName, Domain and
// Password (sPasswordText as given). Control characters and "%" are written
// as %XX of their UTF-8 bytes.
std::string FormatCredentialRecord(const QString& UserName, const QString& sPasswordText,
                                   const QString& Domain);
// False when the text holds none of the three names; missing ones read empty.
bool ParseCredentialRecord(const std::string& sText, TRememberedCredentials& Credentials);
