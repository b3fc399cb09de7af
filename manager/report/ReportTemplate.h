#pragma once

#include <QString>
#include <functional>

// Value of a field named in a template; the name arrives with its letters a
// to z in upper case. An unknown field gives an empty value.
using TTemplateField = std::function<QString(const QString& sUpperName)>;

// Expands literal text with sections "$text!FIELD!text$": a section shows only
// when its field's value is not blank. "TARGET" names the entry's target. A
// section left open at the end is dropped. The result is not trimmed.
QString ExpandTemplateText(const QString& sTemplate, const QString& sTarget,
                           const TTemplateField& fnField);
