/*
 * Copies template text to the result one character at a time, but holds each section back until
 * its closing "$" shows whether the field had a value. With PID giving "12", "App$ (!PID!)$"
 * becomes "App (12)"; with a blank PID it becomes "App".
 */
#include "report/ReportTemplate.h"

#include "report/ReportText.h"

namespace {

enum class TTemplateState {
    Outside,
    SectionText,
    FieldName,
    AfterField,
};

} // namespace

QString ExpandTemplateText(const QString& sTemplate, const QString& sTarget,
                           const TTemplateField& fnField)
{
    QString sResult;
    QString sSection;
    QString sName;
    QString sValue;
    TTemplateState eState = TTemplateState::Outside;
    for (QChar c : sTemplate) {
        switch (eState) {
        case TTemplateState::Outside:
            if (c == u'$') {
                sSection.clear();
                sName.clear();
                sValue.clear();
                eState = TTemplateState::SectionText;
            } else
                sResult += c;
            break;
        // A "$" met here is plain section text: a section can only close once its field has been
        // read.
        case TTemplateState::SectionText:
            if (c == u'!')
                eState = TTemplateState::FieldName;
            else
                sSection += c;
            break;
        case TTemplateState::FieldName:
            if (c == u'!') {
                const QString sUpper = UpperAsciiLetters(sName);
                sValue = sUpper == ReportText::kTargetColumn
                             ? sTarget
                             : (fnField ? fnField(sUpper) : QString());
                // The value goes in unscanned, so a "$" or "!" inside it stays literal.
                sSection += sValue;
                eState = TTemplateState::AfterField;
            } else
                sName += c;
            break;
        case TTemplateState::AfterField:
            if (c == u'$') {
                // Only the value decides, not the text around it, and it is appended untrimmed.
                if (!TrimControls(sValue).isEmpty())
                    sResult += sSection;
                eState = TTemplateState::Outside;
            } else
                sSection += c;
            break;
        }
    }
    return sResult;
}
