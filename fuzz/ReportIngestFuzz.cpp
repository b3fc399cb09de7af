// The report's reading of comma-separated text with quoted values, and the
// tree, filter and templates over what it read. Every row read, written
// out again with each value quoted, reads back the same. The input is three
// parts split at NUL bytes: "R" when the text holds rows alone (the
// listing's header is known before), else the text starts with its header;
// the search pattern, also expanded as a template; the text.

#include "Require.h"
#include "report/ReportModelUnit.h"
#include "vantor/ActionPlugin.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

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
    const TReverseList& shown = Model.FilterList();
    for (int i = 0; i < int(shown.size()); ++i)
        Model.ExpandTemplate(sTemplate, QStringLiteral("srv"), shown.ReverseItem(i)->ReportItem());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    std::string_view parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const size_t end = i < 2 ? input.find('\0') : std::string_view::npos;
        parts[i] = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    const bool bRowsOnly = parts[0] == "R";
    const QString sPattern = QString::fromUtf8(parts[1].data(), qsizetype(parts[1].size()));
    const QString sTemplate = sPattern; // a pattern with "$" and "!" is a template too
    const QString sText = QString::fromUtf8(parts[2].data(), qsizetype(parts[2].size()));

    TReportModel model;
    if (bRowsOnly)
        model.AddData(QString(), QStringLiteral(VANTOR_LISTING_HEADER), true);
    model.AddData(QStringLiteral("srv"), sText, !bRowsOnly);
    for (int r = 0; r < model.DataCount(); ++r)
        Require(model.DataItem(r)->sRows.size() == model.HeaderList().size(),
                "a row does not have the header's length");

    // Without a header every row is its target alone.
    if (model.HeaderList().size() > 1) {
        TReportModel again;
        again.AddData(QStringLiteral("srv"), Written(model), true);
        Require(again.HeaderList() == model.HeaderList(), "the header reads back differently");
        Require(again.DataCount() == model.DataCount(), "another number of rows reads back");
        for (int r = 0; r < model.DataCount(); ++r)
            Require(again.DataItem(r)->sRows == model.DataItem(r)->sRows,
                    "a row reads back differently");
    }

    ShowRows(model, sPattern, sTemplate);
    model.DeleteData(QStringLiteral("SRV"));
    Require(model.DataCount() == 0 && model.FilterList().isEmpty(),
            "rows or entries are left after their target was deleted");
    return 0;
}
