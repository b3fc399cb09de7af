#pragma once
// Small helpers shared by the report tests. They take the model or the
// control alike, since the control offers the model's operations.

#include "../CaseName.h"
#include "report/ReportModelUnit.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ReportFixtures {

inline const QString kSessionHeader =
    QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n");

// Puts the session screen's header into the report.
template <class TReport>
void LearnSessionHeader(TReport& view)
{
    view.AddData(QString(), kSessionHeader, true);
}

// One group level and the entry design, as the session screen sets them up.
template <class TReport>
void SetView(TReport& view, const QString& sGroup, const QString& sEntryIndex,
             const QStringList& sSearch)
{
    view.ClearDesigns();
    if (!sGroup.isNull())
        view.DesignAddIndex(sGroup)->SetTitle(QStringLiteral("$!") + sGroup + QStringLiteral("!$"));
    view.DesignItem()->SetIndex(sEntryIndex);
    for (const QString& s : sSearch)
        view.DesignAddSearch(s);
    view.ApplyDesign();
}

template <class TReport>
void SessionsByServer(TReport& view)
{
    SetView(
        view, QStringLiteral("COMPUTER"), QStringLiteral("SESSION_ID"),
        {QStringLiteral("COMPUTER"), QStringLiteral("USER_NAME"), QStringLiteral("SESSION_ID")});
}

template <class TReport>
void ProcessesByServer(TReport& view)
{
    SetView(view, QStringLiteral("COMPUTER"), QString(),
            {QStringLiteral("COMPUTER"), QStringLiteral("USER_NAME"), QStringLiteral("SESSION_ID"),
             QStringLiteral("PROCESS_NAME")});
}

// One listing line of the session screen.
inline QString Line(const QString& sComputer, const QString& sProcess, int iPid,
                    const QString& sSession, const QString& sUser)
{
    return sComputer + u',' + sProcess + u',' + QString::number(iPid) + u',' + sSession + u',' +
           sUser + QStringLiteral("\r\n");
}

template <class TReport>
QStringList Keys(const TReport& view)
{
    QStringList keys;
    for (const TDisplayItem* e : view.DisplayList())
        keys.append(e->Key());
    return keys;
}

// Keys of the shown entries, top to bottom.
template <class TReport>
QStringList ShownKeys(const TReport& view)
{
    QStringList keys;
    const TReverseList& shown = view.FilterList();
    for (int p = 0; p < shown.size(); ++p)
        keys.append(shown.ReverseItem(p)->Key());
    return keys;
}

template <class TReport>
std::vector<QStringList> Rows(const TReport& view)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < view.DataCount(); ++i)
        rows.push_back(view.DataItem(i)->sRows);
    return rows;
}

template <class TReport>
TDisplayItem* EntryByKey(const TReport& view, const QString& sKey)
{
    for (TDisplayItem* e : view.DisplayList())
        if (e->Key() == sKey)
            return e;
    return nullptr;
}

// The first leaf entry whose row has the value in the column.
template <class TReport>
TDisplayItem* LeafWithValue(const TReport& view, int iColumn, const QString& sValue)
{
    for (TDisplayItem* e : view.DisplayList())
        if (!e->HasChildren() && e->ReportItem()->Value(iColumn) == sValue)
            return e;
    return nullptr;
}

// A column's values of the ticked leaf entries, in the order of the selection.
template <class TReport>
QStringList SelectedValues(const TReport& view, int iColumn)
{
    QStringList values;
    for (int i = 0; i < view.GetSelectedCount(); ++i)
        values.append(view.GetSelection(i)->ReportItem()->Value(iColumn));
    return values;
}

using ::CaseName;

} // namespace ReportFixtures
