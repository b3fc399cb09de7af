// Entry of the tests that need a real desktop: Xvfb with openbox, started
// here and ended when the tests are done. Skipped (77) where either or
// xdotool is not installed.
#include "DesktopSession.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TDesktopSession desktop;
    const std::string sWhy = desktop.Start();
    if (!sWhy.empty()) {
        std::printf("%s: %s\n", desktop.Missing() ? "skipped" : "failed", sWhy.c_str());
        return desktop.Missing() ? 77 : 1;
    }
    ::setenv("DISPLAY", desktop.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int iResult = 1;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        iResult = RUN_ALL_TESTS();
    }
    return iResult;
}
