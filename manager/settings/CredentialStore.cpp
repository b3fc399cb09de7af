/*
 * Turns credentials into a text record of named lines and back. FormatCredentialRecord escapes the
 * values so that none can break out of its line, and ParseCredentialRecord undoes that after
 * splitting. The password text is carried through as given, so any protection of it is up to the
 * caller.
 */
#include "CredentialStore.h"

#include <sstream>

#include <QByteArray>

namespace {

const char RecordHeader[] = "# Remembered credentials of Larkspan, for this user only.\n";
const char UserNameField[] = "UserName";
const char DomainField[] = "Domain";
const char PasswordField[] = "Password";

// A line feed becomes "%0A" and "a%b" becomes "a%25b". Bytes from 0x80 up pass unchanged, which
// keeps other UTF-8 characters readable.
std::string Escaped(const QString& sText)
{
    static const char sDigits[] = "0123456789ABCDEF";
    std::string sOut;
    for (char c : sText.toUtf8()) {
        const auto iByte = static_cast<unsigned char>(c);
        // "%" must be escaped too, or a typed "%41" would come back as "A".
        if (iByte < 0x20 || iByte == 0x7F || c == '%') {
            sOut += '%';
            sOut += sDigits[iByte >> 4];
            sOut += sDigits[iByte & 15];
        } else {
            sOut += c;
        }
    }
    return sOut;
}

QString Unescaped(const std::string& sText)
{
    return QString::fromUtf8(
        QByteArray::fromPercentEncoding(QByteArray(sText.data(), qsizetype(sText.size()))));
}

} // namespace

bool IsRemembered(const TRememberedCredentials& Credentials)
{
    // One character above code 32 in any of the texts is enough; a lone space is not.
    for (const QString* psText :
         {&Credentials.UserName, &Credentials.Password, &Credentials.Domain})
        for (QChar c : *psText)
            if (c.unicode() > 32)
                return true;
    return false;
}

std::string FormatCredentialRecord(const QString& UserName, const QString& sPasswordText,
                                   const QString& Domain)
{
    return std::string(RecordHeader) + UserNameField + "=" + Escaped(UserName) + "\n" +
           DomainField + "=" + Escaped(Domain) + "\n" + PasswordField + "=" +
           Escaped(sPasswordText) + "\n";
}

bool ParseCredentialRecord(const std::string& sText, TRememberedCredentials& Credentials)
{
    // Filled apart from Credentials, which keeps its old content when no known name turns up.
    TRememberedCredentials read;
    bool bAny = false;
    std::istringstream lines(sText);
    std::string sLine;
    while (std::getline(lines, sLine)) {
        // Only the first "=" divides the line, so a value may contain more of them, as base64
        // padding does.
        const auto iEquals = sLine.find('=');
        if (sLine.empty() || sLine[0] == '#' || iEquals == std::string::npos)
            continue;
        const std::string sName = sLine.substr(0, iEquals);
        const QString sValue = Unescaped(sLine.substr(iEquals + 1));
        // Unknown names are passed over; if a name is repeated, its last line wins.
        QString* psField = sName == UserNameField   ? &read.UserName
                           : sName == DomainField   ? &read.Domain
                           : sName == PasswordField ? &read.Password
                                                    : nullptr;
        if (psField) {
            *psField = sValue;
            // Set for an empty value as well, so a record of three empty texts still counts as
            // read.
            bAny = true;
        }
    }
    if (bAny)
        Credentials = read;
    return bAny;
}
