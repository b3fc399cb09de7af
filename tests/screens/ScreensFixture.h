#pragma once
// A main window over a settings store of the test's own, and small helpers
// to wait for the workers' events and to read the reports.
#include "MainFormUnit.h"
#include "ReportViewUnit.h"
#include "ScreenChild.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class ScreensFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main window, as the program does at start, and activates it.
    void StartProgram();
    // Builds the main window without showing it.
    void MakeProgram();
    // Destroys it, as the program does at its end.
    void EndProgram();
    // Makes Frame the current screen of the window.
    void ShowFrame(QWidget* Frame) { poForm->ShowFrame(Frame); }

    // Runs the event loop until Condition holds; false after iMilliseconds.
    static bool WaitFor(const std::function<bool()>& Condition, int iMilliseconds = 20000);

    // The texts of the shown entries, expanded from their designs, top first.
    static QStringList ShownTitles(TReportView* poReport);
    static QStringList ShownDescriptions(TReportView* poReport);
    // The column values of the stored rows (target first).
    static QStringList ColumnValues(TReportView* poReport, const QString& sColumn);
    // Ticks the shown entry at position iPosition as the user does, with the mouse.
    static void Tick(TReportView* poReport, int iPosition);
    // Answers the next question box with eKey as soon as it shows, while the
    // test waits for what follows; its text goes to *psQuestion.
    static void AnswerNextQuestion(Qt::Key eKey, QString* psQuestion = nullptr);

    QTemporaryDir oSettingsDir;
    QTemporaryDir oBrowserDir;
    std::unique_ptr<TMainForm> poForm;
    // The screens of poForm while it lives.
    TComputerFrame* ComputerFrame = nullptr;
    TComputerSelectionFrame* ComputerSelectionFrame = nullptr;
    TConfigurationFrame* ConfigurationFrame = nullptr;
    TExecuteFrame* ExecuteFrame = nullptr;
    TSendMessageFrame* SendMessageFrame = nullptr;
};
