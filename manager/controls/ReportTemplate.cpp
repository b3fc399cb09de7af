/*
 * Expands a template in one pass: text outside sections is copied, and a section
 * $before!NAME!after$ is written only if its field has a value. With target pc1, "Host$
 * (!Target!)$" gives "Host (pc1)"; with an empty target it gives "Host".
 */
#include "ReportTemplate.h"

namespace {

const QString TargetField = QStringLiteral("TARGET");

enum class TTemplateState
{
    Outside,
    SectionText,
    FieldName,
    AfterField,
};

// Changes a to z only, whatever the locale, so other letters stay and the length is kept.
QString UpperAsciiLetters(const QString &sText)
{
    QString sUpper = sText;
    for (QChar &c : sUpper)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return sUpper;
}

} // namespace

QString TrimControls(const QString &sText)
{
    qsizetype iStart = 0;
    qsizetype iEnd = sText.size();
    while (iStart < iEnd && sText[iStart].unicode() <= 32)
        ++iStart;
    while (iEnd > iStart && sText[iEnd - 1].unicode() <= 32)
        --iEnd;
    return sText.mid(iStart, iEnd - iStart);
}

QString ExpandTemplateText(const QString &sTemplate, const QString &sTarget, const TTemplateField &fnField)
{
    QString sResult;
    QString sSection;
    QString sName;
    QString sValue;
    TTemplateState eState = TTemplateState::Outside;
    for (QChar c : sTemplate)
    {
        switch (eState)
        {
        case TTemplateState::Outside:
            if (c == u'$')
            {
                sSection.clear();
                sName.clear();
                sValue.clear();
                eState = TTemplateState::SectionText;
            }
            else
                sResult += c;
            break;
        case TTemplateState::SectionText:
            if (c == u'!')
                eState = TTemplateState::FieldName;
            else
                sSection += c;
            break;
        case TTemplateState::FieldName:
            if (c == u'!')
            {
                const QString sUpper = UpperAsciiLetters(sName);
                // TARGET is answered here and never reaches fnField; other names arrive there in
                // upper case. Without fnField they are empty.
                sValue = sUpper == TargetField ? sTarget : (fnField ? fnField(sUpper) : QString());
                sSection += sValue;
                eState = TTemplateState::AfterField;
            }
            else
                sName += c;
            break;
        case TTemplateState::AfterField:
            if (c == u'$')
            {
                // Trimming serves the test only: a value of blanks drops the whole section, while
                // a written value keeps its outer blanks.
                if (!TrimControls(sValue).isEmpty())
                    sResult += sSection;
                eState = TTemplateState::Outside;
            }
            else
                sSection += c;
            break;
        }
    }
    return sResult;
}
