#pragma once
// The keyboard and the mouse of a real desktop, driven with xdotool as a
// user types and clicks: its events go to the X server, which hands them to
// the focused window. The test goes on taking its events meanwhile, as the
// server may wait for it before it lets xdotool go on.
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace DesktopInput {

inline void Xdotool(const QStringList& Arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), Arguments);
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000))
        << Arguments.join(' ').toStdString();
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

inline void Keys(const QStringList& Keys) { Xdotool(QStringList{"key", "--delay", "30"} + Keys); }

inline void Type(const QString& sText) { Xdotool({"type", "--delay", "30", sText}); }

// Moves the mouse to Point of Widget (its middle by default), then presses
// Button there Times times: 1 the left button, 4 and 5 the wheel up and down.
inline void Click(QWidget* Widget, QPoint Point = QPoint(-1, -1), int Button = 1, int Times = 1)
{
    if (Point.x() < 0)
        Point = Widget->rect().center();
    const QPoint global = Widget->mapToGlobal(Point);
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
             "--repeat", QString::number(Times), QString::number(Button)});
}

} // namespace DesktopInput
