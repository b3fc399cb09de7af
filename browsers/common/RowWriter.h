#pragma once
// Gathers the computers one plug-in found and writes them as its list text:
// "SOURCE,COMPUTER,IP" rows ended by CR LF ("SOURCE,COMPUTER" without an
// address), every field cleaned.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace browser {

class TRowWriter {
public:
    // Adds a computer; false when it is not listed (not a destination, or the
    // rows are full). A computer already added keeps its place and gains the
    // address when it had none.
    bool Add(std::string_view Computer, std::string_view Ip);

    size_t Count() const { return poRows.size(); }
    bool Full() const;

    // The rows under one SOURCE, in the order they were added.
    std::string Text(std::string_view Source) const;

private:
    struct TRow {
        std::string sComputer;
        std::string sIp;
    };
    std::vector<TRow> poRows;
    std::unordered_map<std::string, size_t> poIndex; // COMPUTER -> row
};

} // namespace browser
