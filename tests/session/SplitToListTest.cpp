// Splitting a typed list of names at its separator.
#include "session/SplitToListUnit.h"

#include <gtest/gtest.h>

// An empty piece counts before or between separators, but not after the last one: ",a" gives two
// pieces, "a," only one.
TEST(SplitToList, Pieces)
{
    struct Case {
        const char* name;
        QString text;
        QStringList pieces;
    } cases[] = {
        {"two names", "a, b", {"a", "b"}},
        {"double comma", "a,,b", {"a", "", "b"}},
        {"trailing comma", "a,", {"a"}},
        {"leading comma", ",a", {"", "a"}},
        {"empty", "", {}},
        {"blanks only", "  \t ", {}},
        {"control characters trimmed", "\ta\r\n, b ", {"a", "b"}},
        {"inner blanks kept", " my host ,x", {"my host", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry already there must survive: SplitToList appends to the list and does not clear
        // it.
        QStringList list{"kept"};
        SplitToList(c.text, QLatin1Char(','), list);
        EXPECT_EQ(list, QStringList{"kept"} + c.pieces);
    }
}
