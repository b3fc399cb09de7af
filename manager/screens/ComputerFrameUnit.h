#pragma once
#include <QFrame>
#include <QStringList>
#include <memory>

class QLabel;
class QPushButton;
class TBusyIcon;
class TCaptionEdit;
class TImageList;
class TPluginComputerBrowser;
class TReportView;

// The browsing screen: manual entries and the computers that the browser
// plug-ins find, grouped by where they were found, to be ticked.
class TComputerFrame : public QFrame {
    Q_OBJECT
public:
    explicit TComputerFrame(QWidget* parent = nullptr);
    ~TComputerFrame() override;

    void DoRefresh();
    void ShowBusy(const QString& Text);
    void ShowIdle();
    void DoAccept();

    // The ticked computers: how many, and their names in the order of ticking.
    int SelectedCount() const;
    QStringList SelectedComputers() const;

signals:
    // "OK": the ticks are final for now.
    void Accepted();

private:
    void RefreshButtonClick();
    void Button1Click();
    void ComputerBrowserAllComplete();
    void ComputerBrowserData(const QString& sSource, const QString& sData);
    void SearchEditChange();

    // The controls, each named after its member for the tests to find.
    QLabel* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    TCaptionEdit* SearchEdit = nullptr;
    TReportView* ReportView = nullptr;
    QFrame* Panel4 = nullptr;
    TBusyIcon* BusyIcon = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* RefreshButton = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    std::unique_ptr<TImageList> ImageList;
    std::unique_ptr<TImageList> BusyImageList;
    TPluginComputerBrowser* ComputerBrowser = nullptr;
};
