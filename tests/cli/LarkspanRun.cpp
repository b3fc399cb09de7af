/*
 * Starts the built program with the display variables removed, hands it its whole standard input
 * and gathers the exit code and both outputs after it has ended.
 */
#include "LarkspanRun.h"

#include <QProcess>
#include <gtest/gtest.h>

TLarkspanRun Larkspan(const QStringList& Arguments, const QByteArray& Input)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* s : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromUtf8(s));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LARKSPAN_PROGRAM), Arguments);
    program.write(Input);
    // Closing sends end of file, so a program that reads standard input to its end does not wait
    // for more.
    program.closeWriteChannel();
    TLarkspanRun run;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "larkspan did not end: " << Arguments.join(' ').toStdString();
        return run;
    }
    run.iExit = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.sOut = program.readAllStandardOutput().toStdString();
    run.sErr = program.readAllStandardError().toStdString();
    return run;
}
