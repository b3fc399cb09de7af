/*
 * Assembles shell programs as text: the whole script for one verb, the root code alone, and the
 * root code led by a message's texts for the loop. BuildScript writes assignments first, then
 * helpers, and kShellBody last; for a command it also puts the output of AppendRootCode into a
 * single-quoted variable. RootCode and LoopCode go through that same function, so a change to it
 * reaches all three. Paths from a caller give way to a default unless they are plain.
 */
#include "ts/ssh/SshScript.h"

#include "ts/ssh/RemotePieces.h"

namespace ts::ssh {

// exec: the login shell would otherwise fork once more before the script runs.
const char kRemoteCommand[] = "exec sh -s";

namespace {

// The pieces of the program, from the files of remote/.
using namespace remote;

// The fallbacks for paths that fail the checks below. They repeat the defaults of TScriptOptions,
// so the two must change together.
const char kProcRoot[] = "/proc";
const char kLogindRoot[] = "/run/systemd";
const char kToolPath[] = "/usr/local/bin:/usr/bin:/bin";
const char kXSocketDir[] = "/tmp/.X11-unix";
// No space, quote, dollar sign or semicolon, so a path of these characters stays one shell word
// even unquoted. The colon is left out because it separates folders; PlainToolPath adds it.
const char kPlainPathCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-";

const char* VerbName(TVerb Verb)
{
    switch (Verb) {
    case TVerb::Snapshot:
        return "snapshot";
    case TVerb::Kill:
        return "kill";
    case TVerb::Message:
        return "message";
    case TVerb::Disconnect:
        return "disconnect";
    case TVerb::Logoff:
        return "logoff";
    }
    // Reached only by a value outside the enum.
    return "snapshot";
}

// Only a list of plain absolute paths goes into the script.
std::string_view PlainToolPath(std::string_view ToolPath)
{
    // One bad character rejects the whole list, not just its entry: "/opt/my tools:/bin" has a
    // space, so kToolPath is used instead.
    bool plain = !ToolPath.empty() && ToolPath.front() == '/' &&
                 ToolPath.find_first_not_of(std::string(kPlainPathCharacters) + ":") ==
                     std::string_view::npos;
    return plain ? ToolPath : kToolPath;
}

// Only a plain absolute path goes into the script.
std::string_view PlainPath(std::string_view Path, std::string_view Otherwise)
{
    bool plain = !Path.empty() && Path.front() == '/' &&
                 Path.find_first_not_of(kPlainPathCharacters) == std::string_view::npos;
    return plain ? Path : Otherwise;
}

std::string_view PlainProcRoot(std::string_view ProcRoot) { return PlainPath(ProcRoot, kProcRoot); }

std::string_view PlainLogindRoot(std::string_view LogindRoot)
{
    return PlainPath(LogindRoot, kLogindRoot);
}

// Each byte becomes five characters, which the reserve calls count on: a single quote (39) turns
// into \0047 and cannot end the quoted value around it. The unsigned type matters: 255 gives
// \0377, while a negative char would give \0777.
void AppendOctal(std::string& Out, std::string_view Text)
{
    for (unsigned char c : Text) {
        Out += "\\0";
        Out.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
        Out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
        Out.push_back(static_cast<char>('0' + (c & 7)));
    }
}

// The texts a message shows, as the assignments the script and the root
// code start with.
void AppendTexts(std::string& Out, const TMessageTexts& Texts)
{
    Out += "tsl_text='";
    AppendOctal(Out, Texts.Text);
    Out += "'\ntsl_dtitle='";
    AppendOctal(Out, Texts.DesktopTitle);
    Out += "'\ntsl_dtext='";
    AppendOctal(Out, Texts.DesktopText);
    Out += "'\n";
}

// The numbers shared with the C++ side, as the preamble of the script and of
// the root code: one tsl_NAME=VALUE line each.
std::string SharedNumbers()
{
    std::string lines;
    for (const TScriptNumber& row : kScriptNumbers) {
        lines += "tsl_";
        lines += row.Name;
        lines += '=' + std::to_string(row.Value) + '\n';
    }
    return lines;
}

// XSocketDir is checked here, but ToolPath must already have passed PlainToolPath. kDesktopHelpers
// follows the last value directly, so it must itself begin by ending that line.
void AppendDesktopHelpers(std::string& Out, std::string_view ToolPath, std::string_view XSocketDir)
{
    Out += "\ntsl_toolpath=";
    Out += ToolPath;
    Out += "\ntsl_xdir=";
    Out += PlainPath(XSocketDir, kXSocketDir);
    Out += kDesktopHelpers;
    Out += kResetHelpers;
}

// The paths must be checked by the caller. They stand unquoted because BuildScript puts this whole
// text between single quotes; for the same reason a bare single quote in any piece would cut
// tsl_rootcode short.
void AppendRootCode(std::string& Out, std::string_view Numbers, std::string_view ProcRoot,
                    std::string_view LogindRoot, std::string_view ToolPath,
                    std::string_view XSocketDir)
{
    Out += "tsl_proc=";
    Out += ProcRoot;
    Out += "\ntsl_logindroot=";
    Out += LogindRoot;
    Out += '\n';
    Out += Numbers;
    Out += kWriteHelpers;
    AppendDesktopHelpers(Out, ToolPath, XSocketDir);
    Out += kRootChecks;
    // One command: sh reads it whole before it runs, so the steps may close
    // standard input, where the code comes from. The steps are defined before
    // the loop, which runs them too.
    Out += "{\n";
    Out += kRootSteps;
    Out += kRootLoop;
    Out += "tsl_rootstep \"$@\"\n}\n";
}

// Value goes in unquoted, so it must be a single shell word or empty.
void AppendAssignment(std::string& Out, const char* Name, std::string_view Value)
{
    Out += Name;
    Out += '=';
    Out += Value;
    Out += '\n';
}

} // namespace

std::string OctalEscape(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() * 5);
    AppendOctal(out, Text);
    return out;
}

std::string RootCode(std::string_view ProcRoot, std::string_view ToolPath,
                     std::string_view XSocketDir, std::string_view LogindRoot)
{
    std::string code;
    AppendRootCode(code, SharedNumbers(), PlainProcRoot(ProcRoot), PlainLogindRoot(LogindRoot),
                   PlainToolPath(ToolPath), XSocketDir);
    return code;
}

// Without the closing call of tsl_rootstep, so loading this text runs no step.
std::string RootChecks(std::string_view ProcRoot, std::string_view LogindRoot)
{
    std::string code = "tsl_proc=";
    code += PlainProcRoot(ProcRoot);
    code += "\ntsl_logindroot=";
    code += PlainLogindRoot(LogindRoot);
    code += '\n';
    code += SharedNumbers();
    code += kRootChecks;
    return code;
}

// The texts come first because the last line of the root code already starts the step. They stay
// fixed while a loop lives, so LoopReady in TSshServer opens a new loop for a message with other
// texts.
std::string LoopCode(const TMessageTexts& Texts, std::string_view ProcRoot,
                     std::string_view ToolPath, std::string_view XSocketDir,
                     std::string_view LogindRoot)
{
    std::string code;
    AppendTexts(code, Texts);
    AppendRootCode(code, SharedNumbers(), PlainProcRoot(ProcRoot), PlainLogindRoot(LogindRoot),
                   PlainToolPath(ToolPath), XSocketDir);
    return code;
}

std::string BuildScript(TVerb Verb, uint32_t Id, const TScriptOptions& Options)
{
    const std::string_view procRoot = PlainProcRoot(Options.ProcRoot);
    const std::string_view logindRoot = PlainLogindRoot(Options.LogindRoot);
    const std::string_view toolPath = PlainToolPath(Options.ToolPath);
    const bool bCommand = Verb != TVerb::Snapshot;
    const std::string numbers = SharedNumbers();
    // Reserved whole, so that the buffer never moves: a moved one would leave
    // the password behind in freed memory.
    std::string script;
    // Pieces counted twice go into both the script and the root code inside it. The factor 5 is
    // the octal form: an 8-byte password takes 40 bytes. Whatever is added to the script below
    // must be added to this sum too.
    script.reserve(
        sizeof(kAwkProgram) + sizeof(kWriteHelpers) * 2 + sizeof(kRootChecks) + sizeof(kRootLoop) +
        sizeof(kRootSteps) + (sizeof(kDesktopHelpers) + sizeof(kResetHelpers)) * 2 +
        sizeof(kShellBody) +
        (procRoot.size() + logindRoot.size() + toolPath.size() + Options.XSocketDir.size()) * 3 +
        numbers.size() * 2 + 512 +
        (Options.Text.size() + Options.SudoPassword.size() + Options.DesktopTitle.size() +
         Options.DesktopText.size()) *
            5);
    AppendAssignment(script, "tsl_verb", VerbName(Verb));
    AppendAssignment(script, "tsl_id", std::to_string(Id));
    // Empty means no session was named; session 0 is written as 0 and stays distinct.
    AppendAssignment(script, "tsl_session",
                     Options.Session ? std::to_string(*Options.Session) : std::string());
    script += "tsl_proc='";
    script += procRoot;
    script += "'\ntsl_logindroot='";
    script += logindRoot;
    script += "'\n";
    // The $$ is unquoted so that the remote shell replaces it with its own process id.
    AppendAssignment(script, "tsl_me",
                     Options.SelfPid != 0 ? std::to_string(Options.SelfPid) : std::string("$$"));
    AppendAssignment(script, "tsl_after", Options.bSnapshotAfter ? "1" : "0");
    AppendAssignment(script, "tsl_details", Options.bDetails ? "1" : "");
    AppendTexts(script, {Options.Text, Options.DesktopTitle, Options.DesktopText});
    script += numbers;
    if (bCommand) {
        script += "tsl_pw='";
        AppendOctal(script, Options.SudoPassword);
        script += "'\ntsl_rootcode='";
        AppendRootCode(script, numbers, procRoot, logindRoot, toolPath, Options.XSocketDir);
        script += "'\n";
        AppendAssignment(script, "tsl_sudotime", std::to_string(Options.SudoTimeoutSeconds));
    }
    script += "tsl_awk='";
    script += kAwkProgram;
    script += "'\n";
    script += kWriteHelpers;
    AppendDesktopHelpers(script, toolPath, Options.XSocketDir);
    script += '\n';
    // Last, because sh runs its input as it reads it: the variables and helpers must be there
    // before the body uses them.
    script += kShellBody;
    return script;
}

} // namespace ts::ssh
