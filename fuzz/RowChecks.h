#pragma once
// What every list text of a browser must be, whatever it was made from;
// a fuzz target aborts where it is not.

#include "CleanText.h"
#include "Limits.h"

#include <cstdlib>
#include <string_view>

inline void CheckField(std::string_view Field)
{
    if (browser::CleanText(Field, browser::kMaxFieldBytes) != Field ||
        (!Field.empty() && Field.front() == '"'))
        std::abort();
}

// Rows "SOURCE,COMPUTER[,IP]" ended by CR LF; clean fields, COMPUTER a
// destination, at most kMaxRows of them.
inline void CheckRows(std::string_view Text)
{
    size_t iRows = 0;
    while (!Text.empty()) {
        const size_t end = Text.find("\r\n");
        if (end == std::string_view::npos || ++iRows > browser::kMaxRows)
            std::abort();
        std::string_view row = Text.substr(0, end);
        Text.remove_prefix(end + 2);
        const size_t first = row.find(',');
        if (first == std::string_view::npos)
            std::abort();
        std::string_view rest = row.substr(first + 1);
        const size_t second = rest.find(',');
        std::string_view computer = rest.substr(0, second);
        if (!browser::IsDestination(computer))
            std::abort();
        CheckField(row.substr(0, first));
        CheckField(computer);
        if (second != std::string_view::npos) {
            std::string_view ip = rest.substr(second + 1);
            if (ip.empty())
                std::abort();
            CheckField(ip);
        }
    }
}
