// The report's reading of comma-separated text with quoted values, and the
// tree, filter and templates over what it read. Every row read, written
// out again with each value quoted, reads back the same.

#include "ReportModelUnit.h"
#include "Require.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

QString Quoted(const QString& sValue)
{
    QString s(u'"');
    for (QChar c : sValue) {
        if (c == u'"' || c == u'\\')
            s.append(u'\\');
        s.append(c);
    }
    s.append(u'"');
    return s;
}

// The model's rows as text it reads: the header, then every row quoted.
QString Written(const TReportModel& Model)
{
    const QStringList header = Model.HeaderList().mid(1);
    QString sText = header.join(u',') + QStringLiteral("\r\n");
    for (int r = 0; r < Model.DataCount(); ++r) {
        QStringList values;
        for (qsizetype c = 1; c <= header.size(); ++c)
            values.append(Quoted(Model.DataItem(r)->Value(int(c))));
        sText += values.join(u',') + QStringLiteral("\r\n");
    }
    return sText;
}

// Groups by a column of the text, searches and expands the entry templates,
// as the session screen does with its views.
void ShowRows(TReportModel& Model, const QString& sPattern, const QString& sTemplate)
{
    const QStringList& header = Model.HeaderList();
    TDesignItem* group = Model.DesignAddIndex(header.value(1));
    group->SetTitle(sTemplate);
    Model.DesignItem()->SetIndex(header.value(2));
    Model.DesignAddSearch(header.value(1));
    Model.DesignAddSearch(header.value(header.size() - 1));
    Model.ApplyDesign();
    Model.Search(QStringLiteral("*") + sPattern + QStringLiteral("*"));
    for (TDisplayItem* entry : Model.FilterList())
        Model.ExpandTemplate(sTemplate, QStringLiteral("srv"), entry->ReportItem());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzedDataProvider input(Data, Size);
    const bool bHeader = input.ConsumeBool();
    const QString sPattern = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString sTemplate = QString::fromStdString(input.ConsumeRandomLengthString(32));
    const QString sText = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    TReportModel model;
    model.AddData(QStringLiteral("srv"), sText, bHeader);
    for (int r = 0; r < model.DataCount(); ++r)
        Require(model.DataItem(r)->sRows.size() == model.HeaderList().size(),
                "a row does not have the header's length");

    // Without a header line every row is its target alone.
    if (model.HeaderList().size() == 1)
        return 0;
    TReportModel again;
    again.AddData(QStringLiteral("srv"), Written(model), true);
    Require(again.HeaderList() == model.HeaderList(), "the header reads back differently");
    Require(again.DataCount() == model.DataCount(), "another number of rows reads back");
    for (int r = 0; r < model.DataCount(); ++r)
        Require(again.DataItem(r)->sRows == model.DataItem(r)->sRows,
                "a row reads back differently");

    ShowRows(model, sPattern, sTemplate);
    model.DeleteData(QStringLiteral("SRV"));
    Require(model.DataCount() == 0 && model.FilterList().isEmpty(),
            "rows or entries are left after their target was deleted");
    return 0;
}
