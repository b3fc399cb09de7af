/*
 * Wraps a server so that a command refused for lack of rights gets one more try through the polkit
 * helper. Each command clears bElevated and asks the inner server first; only after a failure
 * there does Retry decide, from the inner error code, whether to run the helper. Once it has run,
 * LastError answers with the helper's code instead of the inner one. Listings and their settings
 * go straight to the inner server.
 */
#include "ts/elevate/ElevatingServer.h"

#include "ts/local/LocalServer.h"

#include <unistd.h>

namespace ts {

namespace {

class TElevatingServer final : public TServer {
public:
    TElevatingServer(std::unique_ptr<TServer> Inner, TElevation Elevation)
        : Inner(std::move(Inner)), Elevation(std::move(Elevation))
    {
    }

    bool Snapshot(TSnapshot& Out) override { return Inner->Snapshot(Out); }
    void SetListingFollows(bool bFollows) override { Inner->SetListingFollows(bFollows); }
    void SetDetails(bool bDetails) override { Inner->SetDetails(bDetails); }

    bool TerminateProcess(uint32_t ProcessId, std::optional<uint32_t> Session) override
    {
        bElevated = false;
        // The helper acts only on a process of the session it is named with.
        if (Inner->TerminateProcess(ProcessId, Session))
            return true;
        // Without a session there is no retry, and the inner server's error stands.
        return Session && Retry({TElevatedVerb::Kill, ProcessId, *Session, {}, {}});
    }

    bool SendMessage(uint32_t SessionId, std::string_view Title, std::string_view Message) override
    {
        bElevated = false;
        return Inner->SendMessage(SessionId, Title, Message) ||
               Retry({TElevatedVerb::Message, 0, SessionId, std::string(Title),
                      std::string(Message)});
    }

    bool DisconnectSession(uint32_t SessionId) override
    {
        bElevated = false;
        // The checks run left to right: the helper is reached only after the inner server failed
        // and the session passed IsEndableSession.
        return Inner->DisconnectSession(SessionId) ||
               (IsEndableSession(SessionId) &&
                Retry({TElevatedVerb::Disconnect, 0, SessionId, {}, {}}));
    }

    bool LogoffSession(uint32_t SessionId) override
    {
        bElevated = false;
        return Inner->LogoffSession(SessionId) ||
               (IsEndableSession(SessionId) &&
                Retry({TElevatedVerb::Logoff, 0, SessionId, {}, {}}));
    }

    uint32_t LastError() const override { return bElevated ? iElevatedError : Inner->LastError(); }

private:
    // Once, and only when the system refused for lack of rights. The helper
    // refuses everything of the system session: no password asked for that.
    bool Retry(const TElevatedRequest& Request)
    {
        // Read before bElevated is set, as the inner code alone decides on the retry: ESRCH, for
        // example, is passed on without a password dialog.
        const uint32_t refused = Inner->LastError();
        if ((refused != EPERM && refused != EACCES) || Request.SessionId == 0)
            return false;
        bElevated = true;
        // Blocks until the helper has answered or the time limit in Elevation is reached.
        return RunElevated(Elevation, Request, iElevatedError);
    }

    std::unique_ptr<TServer> Inner;
    TElevation Elevation;
    bool bElevated = false;
    uint32_t iElevatedError = 0;
};

} // namespace

std::unique_ptr<TServer> WithElevation(std::unique_ptr<TServer> Inner, TElevation Elevation)
{
    return std::make_unique<TElevatingServer>(std::move(Inner), std::move(Elevation));
}

std::unique_ptr<TServer> OpenLocalServerForCaller(uint32_t& Error)
{
    std::unique_ptr<TServer> server = OpenLocalServer(Error);
    // A null server goes back with the Error of OpenLocalServer; root has no need of the helper.
    if (!server || ::geteuid() == 0)
        return server;
    TElevation elevation;
    elevation.HelperPath = HelperBesideProgram();
    // Without a helper the plain server still works, and refusals reach the caller as they are.
    if (elevation.HelperPath.empty())
        return server;
    return WithElevation(std::move(server), std::move(elevation));
}

} // namespace ts
