#pragma once

#include "report/DisplayTree.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The stored rows in arrival order, and by target. Rows come at the end and
// go a target at a time, so the rows are kept in runs of at most kNodeSize:
// taking a target's rows out touches the runs that hold them, not the rest.
class TRowStore {
public:
    TPlacedRow& Append(const QString& sTarget, QStringList&& oValues, uint64_t iSerial);
    // Takes out every row whose target, with the letters a to z in upper
    // case, is sKey; in arrival order.
    std::vector<std::unique_ptr<TPlacedRow>> TakeTarget(const QString& sKey);
    void Clear();

    int Count() const { return iCount; }
    // The row at a position: one step per run before it.
    const TPlacedRow& At(int i) const;
    template <class F>
    void ForEach(F&& f)
    {
        for (auto& node : oNodes)
            for (auto& r : node)
                f(*r);
    }

private:
    static constexpr size_t kNodeSize = 256;
    using TNode = std::vector<std::unique_ptr<TPlacedRow>>;
    std::vector<TNode> oNodes; // never holds an empty run
    QHash<QString, std::vector<TPlacedRow*>> oByTarget;
    // The target of the last row appended and its rows: a text's rows share
    // their target.
    QString sLastTarget;
    std::vector<TPlacedRow*>* poLastTargetRows = nullptr;
    int iCount = 0;
};
