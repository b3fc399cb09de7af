/*
 * Runs one parsed request against this computer's local server and also renders it as words. Act
 * opens the server with two restrictions set, passes the request's verb to the matching server
 * call and turns the outcome into a single code. Describe reads the same fields but opens nothing,
 * so it can be called whatever Act returns.
 */
#include "HelperAction.h"

#include "ts/local/LocalServer.h"

namespace helper {

uint32_t Act(const ts::TElevatedRequest& Request)
{
    ts::TLocalConfig config;
    config.bKillByDescriptorOnly = true;
    config.bOtherUsersOnly = true;
    uint32_t error = 0;
    // Both flags must be set before this call, since the server is opened from config.
    std::unique_ptr<ts::TServer> server = ts::OpenLocalServer(config, error);
    if (!server)
        return error;
    bool done = false;
    switch (Request.Verb) {
    case ts::TElevatedVerb::Kill:
        done = server->TerminateProcess(Request.ProcessId, Request.SessionId);
        break;
    case ts::TElevatedVerb::Message:
        done = server->SendMessage(Request.SessionId, Request.Title, Request.Message);
        break;
    case ts::TElevatedVerb::Disconnect:
        done = server->DisconnectSession(Request.SessionId);
        break;
    case ts::TElevatedVerb::Logoff:
        done = server->LogoffSession(Request.SessionId);
        break;
    }
    // LastError is asked only after a call returned false, on the server that made the call.
    return done ? 0 : server->LastError();
}

std::string Describe(const ts::TElevatedRequest& Request)
{
    const std::string session = " session " + std::to_string(Request.SessionId);
    switch (Request.Verb) {
    case ts::TElevatedVerb::Kill:
        return "kill process " + std::to_string(Request.ProcessId) + " of" + session;
    case ts::TElevatedVerb::Message:
        // The text itself stays out of the log; its size says enough.
        return "send a message (" + std::to_string(Request.Title.size() + Request.Message.size()) +
               " bytes) to" + session;
    case ts::TElevatedVerb::Disconnect:
        return "hang up" + session;
    case ts::TElevatedVerb::Logoff:
        return "log off" + session;
    }
    return {};
}

} // namespace helper
