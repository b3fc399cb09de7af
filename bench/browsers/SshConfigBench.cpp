// The ssh configuration browser's list from files on disk, as the plug-in
// reads them (the resolver stands aside): an ordinary configuration of one
// block per computer, then Includes that fill the run's whole read budget
// with Match lines. For each, the rows, the wall time and how much the
// peak resident size grew.
//
//   bench_browsers_sshconfig [rounds]

#include "Limits.h"
#include "SshConfigList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

class TNoLookup final : public browser::TAddressLookup {
public:
    std::map<std::string, std::string> Resolve(const std::vector<std::string>&,
                                               TClock::time_point) override
    {
        return {};
    }
};

long PeakKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void WriteFile(const std::string& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

struct TRun {
    double WallMs = 0;
    size_t Rows = 0;
    long PeakGrowthKb = 0;
};

TRun List(const browser::TSshConfigPlaces& Places)
{
    TNoLookup lookup;
    const long peak = PeakKilobytes();
    const auto start = TClock::now();
    const std::string sRows = browser::SshConfigList(Places, browser::SystemFiles(), lookup);
    TRun run;
    run.WallMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    run.Rows = static_cast<size_t>(std::count(sRows.begin(), sRows.end(), '\n'));
    run.PeakGrowthKb = PeakKilobytes() - peak;
    return run;
}

void Report(const char* Name, size_t Bytes, int Rounds, const browser::TSshConfigPlaces& Places)
{
    std::vector<double> wall;
    TRun run;
    for (int r = 0; r < Rounds; ++r) {
        run = List(Places);
        wall.push_back(run.WallMs);
        if (r == 0)
            std::printf("%-10s %9zu KB  %5zu rows  peak +%6ld KB", Name, Bytes >> 10, run.Rows,
                        run.PeakGrowthKb);
    }
    std::sort(wall.begin(), wall.end());
    std::printf("  median %8.1f ms\n", wall[wall.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char pattern[] = "/tmp/tessaline-sshconfig-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string folder = pattern;
    ::mkdir((folder + "/.ssh").c_str(), 0700);
    ::mkdir((folder + "/.ssh/flood").c_str(), 0700);
    browser::TSshConfigPlaces places;
    places.sHome = folder;
    places.sUserFolder = folder + "/.ssh";
    places.sUserFile = places.sUserFolder + "/config";

    // One block per computer, up to the row limit.
    std::string sConfig;
    for (size_t i = 0; i < browser::kMaxRows; ++i)
        sConfig += "Host srv" + std::to_string(i) + "\n    HostName 192.0.2." +
                   std::to_string(i % 250 + 1) + "\n    User admin\n";
    WriteFile(places.sUserFile, sConfig);
    Report("ordinary", sConfig.size(), rounds, places);

    // Each included file as large as one read may be, until the run's
    // budget is spent.
    const std::string sLine = "Match all\n";
    std::string sFlood;
    while (sFlood.size() + sLine.size() <= browser::kMaxFileBytes)
        sFlood += sLine;
    size_t iBytes = 0;
    for (int i = 0; iBytes < browser::kMaxTotalBytes; ++i, iBytes += sFlood.size())
        WriteFile(folder + "/.ssh/flood/" + std::to_string(i), sFlood);
    WriteFile(places.sUserFile, "Host first\nInclude flood/*\nHost last\n");
    Report("match-flood", iBytes, rounds, places);

    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
