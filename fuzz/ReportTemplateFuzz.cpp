// The template language of the report's entry texts, expanded with the
// values of a listing row as the session screen's views do. The text
// outside sections never depends on the values: expanded with blank values
// it is what remains of the expansion with values, in order.

#include "Require.h"
#include "report/ReportModelUnit.h"
#include "report/ReportTemplate.h"

#include <cstddef>
#include <cstdint>

namespace {

bool IsSubsequence(const QString& sPart, const QString& sWhole)
{
    qsizetype i = 0;
    for (QChar c : sWhole)
        if (i < sPart.size() && sPart.at(i) == c)
            ++i;
    return i == sPart.size();
}

const TReportModel& Listing()
{
    static TReportModel* model = [] {
        auto* m = new TReportModel;
        m->AddData(QStringLiteral("srv"),
                   QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n"
                                  "srv,\"a,b $!x!$\",42,7,alice\r\n"),
                   true);
        return m;
    }();
    return *model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString sTemplate =
        QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const TReportModel& model = Listing();
    const QString sFull = model.ExpandTemplate(sTemplate, QStringLiteral("srv"), model.DataItem(0));
    const QString sBlank = ExpandTemplateText(sTemplate, QString(), {});
    if (!sTemplate.contains(u'$'))
        Require(sFull == sTemplate && sBlank == sTemplate, "a template without sections changed");
    Require(IsSubsequence(sBlank, sFull), "the text outside sections depends on the values");
    return 0;
}
