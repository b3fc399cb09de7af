/*
 * Reads a password line and a message from a file descriptor, which may be the same one for both.
 * The password then has to be read first: it is taken in single bytes up to its line end, while
 * the message is read in blocks to the end of the input. TEchoOff hides the typing on a terminal
 * for just as long as the line is read. Both readers check their limit while reading and set the
 * result only on success.
 */
#include "ScriptInputUnit.h"

#include "SecretMemoryUnit.h"

#include <cerrno>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr size_t iMaxPassword = 4096;
constexpr size_t iMaxMessage = 64 * 1024;
const char sPrompt[] = "Password: ";

// The terminal's echo is off while it lives.
class TEchoOff {
public:
    explicit TEchoOff(int Fd) : iFd(Fd)
    {
        if (::isatty(iFd) && ::tcgetattr(iFd, &oSaved) == 0) {
            termios quiet = oSaved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also drops unread input, so keys typed ahead of the prompt do not become
            // part of the password.
            bActive = ::tcsetattr(iFd, TCSAFLUSH, &quiet) == 0;
            (void)!::write(STDERR_FILENO, sPrompt, sizeof(sPrompt) - 1);
        }
    }
    ~TEchoOff()
    {
        // The Enter that ended the line was not echoed, so the line break is written here.
        if (bActive) {
            ::tcsetattr(iFd, TCSAFLUSH, &oSaved);
            (void)!::write(STDERR_FILENO, "\n", 1);
        }
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int iFd;
    termios oSaved{};
    bool bActive = false;
};

// One byte; 0 at the end, -1 on an error.
int ReadByte(int Fd, char& c)
{
    for (;;) {
        const ssize_t n = ::read(Fd, &c, 1);
        if (n >= 0 || errno != EINTR)
            return int(n);
    }
}
} // namespace

bool ReadPasswordLine(int Fd, QString& Password, QString& sError)
{
    // Read a byte at a time, so that the message after the line stays unread;
    // the buffer never grows, so no copy of the password is left behind.
    std::string line;
    line.reserve(iMaxPassword + 1);
    bool bEnded = false;
    {
        TEchoOff echo(Fd);
        char c = 0;
        // Lets in one byte more than the maximum, 4097 in all. That still fits the reserved space
        // and tells a line that is too long from one of exactly 4096 bytes.
        while (line.size() <= iMaxPassword) {
            const int n = ReadByte(Fd, c);
            if (n <= 0 || c == '\n') {
                bEnded = n > 0;
                break;
            }
            line.push_back(c);
        }
    }
    if (line.size() > iMaxPassword) {
        WipeBytes(line);
        sError = QStringLiteral("the password line is longer than %1 bytes").arg(iMaxPassword);
        return false;
    }
    // An empty line that has its line break passes as an empty password, and a last line without a
    // line break is accepted too.
    if (!bEnded && line.empty()) {
        sError = QStringLiteral("--password-stdin: no password on standard input");
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    HoldingPassword();
    Password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    WipeBytes(line);
    return true;
}

bool ReadMessageText(int Fd, QString& Message, QString& sError)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(Fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        if (text.size() > iMaxMessage) {
            sError = QStringLiteral("the message on standard input is longer than %1 KiB")
                         .arg(iMaxMessage / 1024);
            return false;
        }
    }
    // LF goes before CR, so "text\r\n" loses both, while "text\n\n" keeps one LF.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.empty()) {
        sError = QStringLiteral("--message: no message text on standard input");
        return false;
    }
    Message = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}
