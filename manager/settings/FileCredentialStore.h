#pragma once

#include <string>

#include "CredentialStore.h"
#include "PasswordUnit.h"

// The credentials in the file "credentials" of a folder of the running user
// (0700, the file 0600), the password in its protected text form. Nothing
// is read from or written through a link, a folder of another user or a
// file another user could have put there.
class TFileCredentialStore : public TCredentialStore {
public:
    TFileCredentialStore(const std::string& sFolder, const TKeyFiller& Filler);

    bool Load(TRememberedCredentials& Credentials) override;
    bool Save(const TRememberedCredentials& Credentials) override;
    bool Remove() override;

private:
    std::string sFolder;
    TKeyFiller Filler;
};
