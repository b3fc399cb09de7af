#pragma once
// Names the rows of a case table after their sName, with "-" made "_" as
// test names require.
#include <string>

struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        std::string s = info.param.sName;
        for (char& ch : s)
            if (ch == '-')
                ch = '_';
        return s;
    }
};
