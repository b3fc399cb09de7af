#pragma once
// Hands a password over once to the askpass helper that ssh runs, through a
// socket in the private control folder; only a peer of our own user is
// served. The password is never on a command line, in an environment or in
// a file.

#include <string>
#include <string_view>

class TPasswordHandOver {
public:
    TPasswordHandOver() = default;
    ~TPasswordHandOver();
    TPasswordHandOver(const TPasswordHandOver&) = delete;
    TPasswordHandOver& operator=(const TPasswordHandOver&) = delete;

    // Listens in Dir with a copy of Password; 0 or an errno-style code.
    int Open(const std::string& Dir, std::string_view Password);

    // The listening socket, to be watched while ssh runs, and its path.
    int Fd() const { return iFd; }
    const std::string& Path() const { return sPath; }

    // Takes the waiting peer; the first one of our user gets the password,
    // after which the socket is gone. True while it still listens.
    bool Serve();

private:
    void Close();

    std::string sPath;
    std::string sPassword;
    int iFd = -1;
    bool bServed = false;
};
