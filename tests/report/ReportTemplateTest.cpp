/*
 * Checks how a template built from "$text!FIELD!text$" sections turns into the text of a report
 * entry. A table of templates and column values runs through one helper, which expands each
 * template with a lookup into that row's own values and then trims the result. A section appears,
 * with the text around its field, only when the field has a non-blank value and the closing "$" is
 * present; text outside sections stays. A separate test calls the expansion alone, to pin trimming
 * as a later step.
 */
#include "report/ReportTemplate.h"
#include "report/ReportText.h"

#include <gtest/gtest.h>
#include <map>

namespace {

struct TemplateCase {
    const char* sName;
    QString sTemplate;
    std::map<QString, QString> oValues; // by upper-case column name
    QString sExpected;                  // after trimming, as an entry shows it
};

QString Expand(const TemplateCase& oCase)
{
    return TrimControls(ExpandTemplateText(
        oCase.sTemplate, QStringLiteral("SRV-TARGET"), [&](const QString& sName) {
            // A column left out of oValues reads as a null string, so omitting it tests a blank
            // field. The map lookup is case-sensitive: "$!user_name!$" can give "alice" only if
            // the expander asks for the upper-case name.
            auto it = oCase.oValues.find(sName);
            return it == oCase.oValues.end() ? QString() : it->second;
        }));
}

TEST(ReportTemplate, ProgramTemplatesExpandAsShown)
{
    // Inside a section, a "$" before the first "!" is plain text: "$a$b!USER_NAME!$" with "u"
    // gives "a$bu". A section still open when the template ends is dropped whole, so
    // "a$b!USER_NAME!c" gives just "a".
    const std::vector<TemplateCase> oCases = {
        {"single-field", "$!USER_NAME!$", {{"USER_NAME", "alice"}}, "alice"},
        {"literal-before-section",
         "Session ID: $!SESSION_ID!$",
         {{"SESSION_ID", "2"}},
         "Session ID: 2"},
        {"literal-stays-when-blank",
         "Session ID: $!SESSION_ID!$",
         {{"SESSION_ID", ""}},
         "Session ID:"},
        {"literal-parens-outside",
         "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)",
         {{"USER_NAME", "alice"}, {"SESSION_ID", "2"}},
         "alice (Session ID: 2)"},
        {"literal-parens-outside-blank",
         "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)",
         {{"USER_NAME", "alice"}},
         "alice ()"},
        {"parens-inside-section",
         "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
         {{"USER_NAME", "alice"}, {"SESSION_ID", "2"}},
         "alice (Session ID:2)"},
        {"parens-inside-blank-user",
         "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
         {{"SESSION_ID", "2"}},
         "(Session ID:2)"},
        {"parens-inside-blank-session",
         "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
         {{"USER_NAME", "alice"}},
         "alice"},
        {"two-lines",
         "$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$",
         {{"COMPUTER", "SRV1"}, {"SESSION_ID", "2"}},
         "SRV1\r\nSession ID:2"},
        {"trailing-break-trimmed",
         "$!COMPUTER!$\r\n$!PROCESS_NAME!$",
         {{"COMPUTER", "SRV1"}},
         "SRV1"},
        {"blank-value-counts-as-empty", "[$x!USER_NAME!y$]", {{"USER_NAME", " \t "}}, "[]"},
        {"value-kept-untrimmed", "[$<!USER_NAME!>$]", {{"USER_NAME", " a "}}, "[< a >]"},
        {"lower-case-field-name", "$!user_name!$", {{"USER_NAME", "alice"}}, "alice"},
        {"target-field", "$On !target!$", {}, "On SRV-TARGET"},
        {"unknown-field", "x$!NO_SUCH!$y", {}, "xy"},
        {"two-dollars-only", "$$", {}, ""},
        {"ends-in-section-text", "a$b", {}, "a"},
        {"ends-in-field-name", "a$b!USER", {{"USER", "u"}}, "a"},
        {"ends-after-field", "a$b!USER_NAME!c", {{"USER_NAME", "alice"}}, "a"},
        {"dollar-inside-section-text", "$a$b!USER_NAME!$", {{"USER_NAME", "u"}}, "a$bu"},
        {"bang-after-field", "$!USER_NAME!!$", {{"USER_NAME", "u"}}, "u!"},
        {"no-sections", "plain text", {}, "plain text"},
        {"empty-template", "", {}, ""},
    };
    for (const TemplateCase& oCase : oCases)
        EXPECT_EQ(Expand(oCase), oCase.sExpected) << oCase.sName;
}

TEST(ReportTemplate, ResultIsNotTrimmedByExpansion)
{
    // The leading space and the line break must survive here, since Expand above would hide their
    // loss by trimming.
    EXPECT_EQ(
        ExpandTemplateText(" $!A!$\r\n", "", [](const QString&) { return QStringLiteral("v"); }),
        QStringLiteral(" v\r\n"));
}

} // namespace
