#pragma once

#include <memory>

#include "CredentialStore.h"
#include "PasswordUnit.h"
#include "SettingsLocation.h"

// The running user's own store: the Secret Service when the location allows
// it and one is offered, otherwise the file in the user's folder. A record
// that the file holds when the Secret Service is offered was saved while it
// was not, so it is the newer one: it is moved into the Secret Service.
std::unique_ptr<TCredentialStore> OpenUserCredentialStore(const TSettingsLocation& Location,
                                                          const TKeyFiller& Filler);

// Moves a record, an emptied one too, from one store to the other; From
// keeps it when To cannot take it.
void MoveCredentials(TCredentialStore& From, TCredentialStore& To);
