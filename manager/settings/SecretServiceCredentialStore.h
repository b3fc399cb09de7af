#pragma once

#include "CredentialStore.h"

// The credentials as one item of the user's Secret Service (the desktop's
// keyring), through libsecret. The keyring protects the item, so the
// password goes into it as typed.
class TSecretServiceCredentialStore : public TCredentialStore {
public:
    // True when the session bus is there without being launched for the
    // question, and a Secret Service runs on it as the running user.
    static bool Offered();

    bool Load(TRememberedCredentials& Credentials) override;
    bool Save(const TRememberedCredentials& Credentials) override;
    bool Remove() override;
};
