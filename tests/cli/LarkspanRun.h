#pragma once
// The built program run as a script runs it: arguments, standard input, and
// an environment without any display.
#include <QByteArray>
#include <QStringList>
#include <string>

struct TLarkspanRun {
    int iExit = -1; // -1: it did not end normally
    std::string sOut;
    std::string sErr;
};

TLarkspanRun Larkspan(const QStringList& Arguments, const QByteArray& Input = QByteArray());
