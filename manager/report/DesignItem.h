#pragma once

#include <QString>

#include <cstdint>

enum TIndexType { itStandard, itNone };

// One design: a group level (itStandard) or the entry design (itNone). Its
// texts are the templates and the picture an entry is drawn with; a changed
// index column takes effect at the next rebuild of the tree.
class TDesignItem {
public:
    explicit TDesignItem(TIndexType eIndexType = itStandard, const QString& sIndex = QString())
        : eIndexType(eIndexType), sIndex(sIndex)
    {
    }

    TIndexType IndexType() const { return eIndexType; }
    // Position in the header of the index column, or -1; as of the last row
    // placed.
    int IndexPos() const { return iIndexPos; }

    // The column this design groups by, or makes its leaf entries distinct by.
    const QString& Index() const { return sIndex; }
    void SetIndex(const QString& sValue) { sIndex = sValue; }
    // Template of the bold first text.
    const QString& Title() const { return sTitle; }
    void SetTitle(const QString& sValue) { sTitle = sValue; }
    // Template of the second text.
    const QString& Description() const { return sDescription; }
    void SetDescription(const QString& sValue) { sDescription = sValue; }
    // Full path of the PNG picture, used as given.
    const QString& ImagePath() const { return sImagePath; }
    void SetImagePath(const QString& sValue) { sImagePath = sValue; }
    // A column whose value, when an entry has one, is the full path of that
    // entry's own picture instead; so entries of one design can differ.
    const QString& ImageField() const { return sImageField; }
    void SetImageField(const QString& sValue) { sImageField = sValue; }

private:
    friend class TReportModel; // keeps IndexPos in step with the header

    TIndexType eIndexType;
    int iIndexPos = -1;
    QString sIndex;
    QString sTitle;
    QString sDescription;
    QString sImagePath;
    QString sImageField;
    // IndexPos only changes when Index or the header changes; the inputs of
    // the last lookup, so that placing a row costs no header search.
    QString sIndexPosFor;
    uint64_t iIndexPosHeaderGeneration = UINT64_MAX;
};
