#pragma once

#include <QString>

#include "AESUnit.h"

// The bytes that complete the password key of a user name shorter than 32
// code units. Kept as a setting beside the store (KeyFillerFile.h).
using TKeyFiller = T256Key;

const TKeyFiller& DefaultKeyFiller();

// The low byte of each of the first 32 UTF-16 code units, the filler after.
T256Key BuildPasswordKey(const QString& UserName, const TKeyFiller& Filler = DefaultKeyFiller());

// The stored text: the UTF-16LE password, zero-padded to the next multiple of
// 32 bytes above its length, AES-256-ECB under the user name's key, base64.
QString EncryptPassword(const QString& UserName, const QString& Password,
                        const TKeyFiller& Filler = DefaultKeyFiller());

// Never fails: a text made under another key gives some other text, and one
// that does not decode to whole cipher blocks gives the empty password.
QString DecryptPassword(const QString& UserName, const QString& StoredText,
                        const TKeyFiller& Filler = DefaultKeyFiller());
