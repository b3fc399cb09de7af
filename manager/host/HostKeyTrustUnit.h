#pragma once
// Trusting a server's host key from the window, with ssh doing the work: ssh
// meets the server and says whether its key is known, unknown or changed;
// an unknown key is read into a file of our own to show its fingerprint;
// once the administrator has compared it, ssh adds it to the
// administrator's own known_hosts (hashed if their configuration hashes),
// and only the key shown: ssh first checks the server against that key
// alone, and the line it adds is read back and taken out again if it holds
// another key. A changed key is never trusted here.
//
// Threads: any; each call runs ssh and waits for it (up to ssh's connect
// time-out twice over), so the screens call these off their own thread.

#include <string>

struct THostKeyCheck {
    enum class TState {
        Known,   // the key on record is the server's: nothing to do
        Unknown, // no key on record: Type, Blob and Fingerprint are the server's
        Changed, // another key on record: File and Line name it
        Failed   // ssh could not tell: Error says why
    };
    TState State = TState::Failed;
    int Error = 0;              // errno-style, for Failed
    std::string Type, Blob;     // the key the server showed (Unknown)
    std::string Fingerprint;    // "ED25519 key fingerprint is SHA256:..." (Unknown)
    std::string File;           // the known_hosts file holding the key on record (Changed)
    unsigned long Line = 0;     // and its line there
    std::string NewFingerprint; // "SHA256:..." the server sent instead, when ssh said (Changed)
};

// What the server Computer (an ssh destination; User the remote account,
// empty: ssh's own choice) shows against the administrator's known_hosts.
THostKeyCheck CheckHostKey(const std::string& Computer, const std::string& User);

// Has ssh add the key Check showed (State Unknown) to the administrator's
// own known_hosts, if the server still shows it. 0, with File set to the
// file written; EKEYREJECTED when the server shows another key now (nothing
// is left added); EINVAL for a name or key that is not well formed; ENOENT
// when the configuration names no known_hosts file of the user's own; or
// ssh's failure.
int TrustHostKey(const std::string& Computer, const std::string& User, const THostKeyCheck& Check,
                 std::string& File);
