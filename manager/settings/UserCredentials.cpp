/*
 * Chooses the store for the running user's credentials and moves a record left in the file to the
 * keyring.
 */
#include "UserCredentials.h"

#include "FileCredentialStore.h"
#include "SecretServiceCredentialStore.h"

std::unique_ptr<TCredentialStore> OpenUserCredentialStore(const TSettingsLocation& Location,
                                                          const TKeyFiller& Filler)
{
    auto poFile = std::make_unique<TFileCredentialStore>(Location.sUserFolder, Filler);
    if (!Location.bSecretService || !TSecretServiceCredentialStore::Offered())
        return poFile;
    auto poKeyring = std::make_unique<TSecretServiceCredentialStore>();
    MoveCredentials(*poFile, *poKeyring);
    return poKeyring;
}

void MoveCredentials(TCredentialStore& From, TCredentialStore& To)
{
    TRememberedCredentials moved;
    // Removal comes last, so a failed save leaves the record in From.
    if (From.Load(moved) && To.Save(moved))
        From.Remove();
}
