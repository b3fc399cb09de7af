// What the program start and end cost: the credentials and the manual
// entries are read once at start and written once at the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

#include "SettingsLocation.h"
#include "SettingsUnit.h"

namespace {

// Gives a benchmark its own settings folder for as long as the object lives. The location set here
// is process-wide, so the object must exist before the first save or load and outlive the last
// one.
class TBenchFolder {
public:
    TBenchFolder()
    {
        // A writable array, because mkdtemp replaces the six X characters in place; sPath keeps a
        // copy, as the array ends with the constructor.
        char sTemplate[] = "/tmp/tessaline-settings-bench-XXXXXX";
        sPath = mkdtemp(sTemplate);
        SetSettingsLocation(TSettingsLocation::InFolder(sPath));
    }
    ~TBenchFolder()
    {
        // The location is reset first, so that it no longer names the folder when that is deleted.
        ResetSettingsLocation();
        std::filesystem::remove_all(sPath);
    }

private:
    std::string sPath;
};

// Numbered from 0: Entries(3) gives SERVER-0.example.org to SERVER-2.example.org, so no name
// repeats.
QStringList Entries(int iCount)
{
    QStringList list;
    for (int i = 0; i < iCount; ++i)
        list << QString("SERVER-%1.example.org").arg(i);
    return list;
}

void BM_EncryptPassword(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptPassword("Administrator", "correct horse battery staple"));
}
BENCHMARK(BM_EncryptPassword);

void BM_DecryptPassword(benchmark::State& state)
{
    // Encrypted once, outside the loop, so only decryption is timed; both calls get the same user
    // name.
    const QString sStored = EncryptPassword("Administrator", "correct horse battery staple");
    for (auto _ : state)
        benchmark::DoNotOptimize(DecryptPassword("Administrator", sStored));
}
BENCHMARK(BM_DecryptPassword);

void BM_SaveComputerList(benchmark::State& state)
{
    TBenchFolder folder;
    const QStringList list = Entries(static_cast<int>(state.range(0)));
    for (auto _ : state)
        SaveComputerList(list);
}
BENCHMARK(BM_SaveComputerList)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LoadComputerList(benchmark::State& state)
{
    TBenchFolder folder;
    // Written before the timed loop, with 10 or 200 entries from state.range(0).
    SaveComputerList(Entries(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // A new list in each pass, so no pass starts with the entries of the one before.
        QStringList list;
        LoadComputerList(list);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_LoadComputerList)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// Arg 1: the shared store exists, as it does once the program has run, and
// is looked at for credentials an earlier version left there.
void BM_LoadCredentials(benchmark::State& state)
{
    TBenchFolder folder;
    if (state.range(0))
        SaveComputerList(Entries(10));
    SaveCredentials("Administrator", "correct horse battery staple", "CORP");
    for (auto _ : state) {
        QString sUser, sPassword, sDomain;
        benchmark::DoNotOptimize(LoadCredentials(sUser, sPassword, sDomain));
    }
}
BENCHMARK(BM_LoadCredentials)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveCredentials(benchmark::State& state)
{
    TBenchFolder folder;
    // Puts a computer list in place before timing, as the Arg 1 case of BM_LoadCredentials does.
    SaveComputerList(Entries(10));
    for (auto _ : state)
        SaveCredentials("Administrator", "correct horse battery staple", "CORP");
}
BENCHMARK(BM_SaveCredentials)->Unit(benchmark::kMillisecond);

} // namespace
