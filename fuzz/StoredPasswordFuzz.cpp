// The remembered credentials as the program reads them back: the key filler
// file, the record file, and the password decoded from its stored text. The
// input is the filler file's text, a NUL byte, and the record's text. A
// record read is written out to the same record; a password decoded is
// stored again to a text that decodes to it.

#include "CredentialStore.h"
#include "KeyFillerFile.h"
#include "PasswordUnit.h"
#include "Require.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    const size_t split = input.find('\0');
    TKeyFiller filler = DefaultKeyFiller();
    std::string sRecord = input;
    if (split != std::string::npos) {
        TKeyFiller read{};
        if (ParseKeyFiller(input.substr(0, split), read)) {
            Require(ParseKeyFiller(FormatKeyFiller(read), filler) && filler == read,
                    "a key filler written out reads back differently");
        }
        sRecord = input.substr(split + 1);
    }

    TRememberedCredentials record;
    if (!ParseCredentialRecord(sRecord, record))
        return 0;
    TRememberedCredentials again;
    Require(ParseCredentialRecord(
                FormatCredentialRecord(record.UserName, record.Password, record.Domain), again) &&
                again.UserName == record.UserName && again.Password == record.Password &&
                again.Domain == record.Domain,
            "a record written out reads back differently");

    const QString sPassword = DecryptPassword(record.UserName, record.Password, filler);
    Require(!sPassword.contains(QChar(0)), "a decoded password holds a zero unit");
    Require(DecryptPassword(record.UserName, EncryptPassword(record.UserName, sPassword, filler),
                            filler) == sPassword,
            "a decoded password stored again decodes differently");
    return 0;
}
