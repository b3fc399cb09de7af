// The program as it runs (RunProgram, as main runs it), driven from a test
// in another process: its settings in a folder of its own, no browser
// plug-ins. Standard input gives, one per line, the computers, the user
// name, the password and the masters' idle time-out in seconds (0: the
// program's own); it lists them at once and writes "listed" when the
// listing is done. Then each line is a command: "exit" (the Exit button),
// "close" (the window's close box), "refresh" (the Refresh button, then
// "listed" again). Signals come from the test itself.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "MainFormUnit.h"
#include "MasterRegistryUnit.h"
#include "PluginExecuteUnit.h"
#include "ProgramFolderUnit.h"
#include "ProgramRunUnit.h"
#include "ScreenChild.h"
#include "SettingsLocation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Standard input as lines, read without a buffer of the C++ library's own,
// so that the socket notifier sees every line that has not been taken.
std::string sPending;

bool ReadLine(std::string& Line)
{
    for (;;) {
        const size_t end = sPending.find('\n');
        if (end != std::string::npos) {
            Line = sPending.substr(0, end);
            sPending.erase(0, end + 1);
            return true;
        }
        char buffer[256];
        const ssize_t n = ::read(0, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        sPending.append(buffer, size_t(n));
    }
}

// Writes "listed" once the session screen is idle.
void ReportWhenListed(TExecuteFrame* Frame)
{
    auto* poll = new QTimer(Frame);
    QObject::connect(poll, &QTimer::timeout, Frame, [Frame, poll] {
        if (!Child<QPushButton>(Frame, "RefreshButton")->isEnabled())
            return;
        poll->deleteLater();
        std::printf("listed\n");
        std::fflush(stdout);
    });
    poll->start(20);
}

} // namespace

int main(int argc, char** argv)
{
    std::string computers, user, password, idle;
    if (!ReadLine(computers) || !ReadLine(user) || !ReadLine(password) || !ReadLine(idle))
        return 2;
    QTemporaryDir settings, browsers;
    if (!settings.isValid() || !browsers.isValid())
        return 2;
    SetSettingsLocation(TSettingsLocation::InFolder(settings.path().toStdString()));
    SetComputerBrowserPluginFolder(browsers.path());

    return RunProgram(argc, argv, [&](TMainForm& Form) {
        TExecuteFrame* frame = Child<TExecuteFrame>(&Form, "ExecuteFrame");
        if (std::stoi(idle) > 0)
            Child<TPluginExecute>(frame, "PluginExecute")
                ->MasterRegistry()
                ->SetIdleTimeout(std::chrono::seconds(std::stoi(idle)));
        TComputerSelectionFrame* start =
            Child<TComputerSelectionFrame>(&Form, "ComputerSelectionFrame");
        Child<TCaptionEdit>(start, "ComputerEdit")->SetText(QString::fromStdString(computers));
        Child<QLineEdit>(start, "UsernameEdit")->setText(QString::fromStdString(user));
        Child<QLineEdit>(start, "PasswordEdit")->setText(QString::fromStdString(password));
        Child<QPushButton>(start, "StartButton")->click();
        ReportWhenListed(frame);

        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, &Form);
        QObject::connect(input, &QSocketNotifier::activated, &Form, [&Form, frame, input] {
            std::string command;
            if (!ReadLine(command)) {
                input->setEnabled(false);
                return;
            }
            if (command == "exit") {
                Child<QPushButton>(&Form, "ExitButton")->click();
            } else if (command == "close") {
                Form.close();
            } else if (command == "refresh") {
                Child<QPushButton>(frame, "RefreshButton")->click();
                ReportWhenListed(frame);
            }
        });
    });
}
