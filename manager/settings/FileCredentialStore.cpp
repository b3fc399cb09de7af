/*
 * Keeps the credential record in one file, opening its folder anew for each operation and reaching
 * the file through that folder's descriptor. Save encrypts the password, formats the record and
 * replaces the file; Load reads, parses and decrypts, handing on the result only when the record
 * could be parsed.
 */
#include "FileCredentialStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "OwnFiles.h"

namespace {

const char FileName[] = "credentials";

// Far more than three texts from edit boxes need.
constexpr std::size_t MaxFileSize = 64 * 1024;

} // namespace

TFileCredentialStore::TFileCredentialStore(const std::string& sFolder, const TKeyFiller& Filler)
    : sFolder(sFolder), Filler(Filler)
{
}

bool TFileCredentialStore::Load(TRememberedCredentials& Credentials)
{
    const TUniqueFd folder = OpenOwnFolder(sFolder, false);
    TFileRule rule;
    // Refuses a file that its group or others may write.
    rule.iForbiddenBits = 0022;
    rule.iMaxSize = MaxFileSize;
    std::string sText;
    TRememberedCredentials read;
    if (!folder.IsOpen() ||
        ReadCheckedFile(folder.Get(), FileName, rule, sText) != TReadResult::Read ||
        !ParseCredentialRecord(sText, read))
        return false;
    // Decryption needs the user name, so it has to follow parsing.
    read.Password = DecryptPassword(read.UserName, read.Password, Filler);
    Credentials = read;
    return true;
}

bool TFileCredentialStore::Save(const TRememberedCredentials& Credentials)
{
    const TUniqueFd folder = OpenOwnFolder(sFolder, true);
    return folder.IsOpen() &&
           ReplaceOwnFile(folder.Get(), FileName,
                          FormatCredentialRecord(
                              Credentials.UserName,
                              EncryptPassword(Credentials.UserName, Credentials.Password, Filler),
                              Credentials.Domain));
}

bool TFileCredentialStore::Remove()
{
    const TUniqueFd folder = OpenOwnFolder(sFolder, false);
    struct stat info;
    // Without an open folder, only one that does not exist counts as removed; a refused link or
    // another user's folder gives false.
    if (!folder.IsOpen())
        return lstat(sFolder.c_str(), &info) != 0 && errno == ENOENT;
    // A file already gone is as good as one deleted now.
    return unlinkat(folder.Get(), FileName, 0) == 0 || errno == ENOENT;
}
