// A writer of the settings store is killed with SIGKILL at random points,
// again and again: after each kill the file must pass its integrity check
// and hold, everywhere, either the round before the kill or the one the
// writer was committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <sqlite3.h>

#include "DurabilityLayout.h"
#include "TempFolder.h"

namespace {

constexpr int KillCount = 1000;
// Rounds the writer is timed over before the kills begin.
constexpr int CalibrationRounds = 5;

struct TFileState {
    std::string sIntegrity;
    QStringList Values;
    QStringList Entries;
};

QStringList Column(sqlite3* hDatabase, const char* sSql)
{
    QStringList texts;
    sqlite3_stmt* hQuery = nullptr;
    if (sqlite3_prepare_v2(hDatabase, sSql, -1, &hQuery, nullptr) == SQLITE_OK)
        while (sqlite3_step(hQuery) == SQLITE_ROW)
            texts << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(hQuery, 0)));
    sqlite3_finalize(hQuery);
    return texts;
}

// Reads a copy of the file and its journal, as they were left, so that the
// store's own opening still meets what the kill left behind.
TFileState StateOf(const TTempFolder& Folder, const TTempFolder& Scratch)
{
    namespace fs = std::filesystem;
    const std::string sCopy = Scratch.File("copy.db");
    fs::remove(sCopy);
    fs::remove(sCopy + "-journal");
    std::error_code noJournal;
    fs::copy_file(Folder.File("settings.db"), sCopy);
    fs::copy_file(Folder.File("settings.db-journal"), sCopy + "-journal", noJournal);
    TFileState state;
    sqlite3* hDatabase = nullptr;
    if (sqlite3_open_v2(sCopy.c_str(), &hDatabase, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        state.sIntegrity = Column(hDatabase, "PRAGMA integrity_check").join(";").toStdString();
        state.Values = Column(hDatabase, "SELECT data FROM reg_value");
        state.Entries = Column(hDatabase, "SELECT k.name FROM reg_key k JOIN reg_key p"
                                          " ON k.parent = p.id WHERE p.fold = 'computers'");
    }
    sqlite3_close(hDatabase);
    state.Entries.sort();
    return state;
}

// The round the whole file holds, or -1 when its parts disagree.
int RoundOf(const TFileState& State)
{
    const int iRound = State.Values.isEmpty() ? 0 : State.Values[0].toInt();
    QStringList values;
    if (iRound > 0)
        for (std::size_t i = 0; i < std::size(DurabilityLayout::ValueNames); ++i)
            values << QString::number(iRound);
    QStringList entries = DurabilityLayout::Entries(iRound);
    entries.sort();
    return State.Values == values && State.Entries == entries ? iRound : -1;
}

struct TWriter {
    pid_t iPid = -1;
    int iOutput = -1;
};

TWriter StartWriter(const std::string& sFolder)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        execl(DURABILITY_WRITER, DURABILITY_WRITER, sFolder.c_str(), nullptr);
        _exit(127);
    }
    close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

std::string ReadLine(int iFd)
{
    std::string sLine;
    char c;
    while (read(iFd, &c, 1) == 1 && c != '\n')
        sLine += c;
    return sLine;
}

// The last round the writer reported as committed, or -1.
int LastCommitted(int iFd)
{
    std::string sAll;
    char buffer[4096];
    ssize_t n;
    while ((n = read(iFd, buffer, sizeof buffer)) > 0)
        sAll.append(buffer, static_cast<std::size_t>(n));
    int iLast = -1;
    std::size_t iStart = 0;
    for (std::size_t iEnd; (iEnd = sAll.find('\n', iStart)) != std::string::npos; iStart = iEnd + 1)
        iLast = std::stoi(sAll.substr(iStart, iEnd - iStart));
    return iLast;
}

// Kill points are spread over the writer's first two rounds after it
// starts (opening the store included), as long as they take here; at most
// 20 ms, so that a loaded machine does not stretch the test past a minute.
long KillWindowUs(const std::string& sFolder)
{
    const TWriter writer = StartWriter(sFolder);
    const bool bReady = ReadLine(writer.iOutput) == DurabilityLayout::Ready;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; bReady && i < CalibrationRounds; ++i)
        ReadLine(writer.iOutput);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    kill(writer.iPid, SIGKILL);
    waitpid(writer.iPid, nullptr, 0);
    close(writer.iOutput);
    const long iRoundUs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / CalibrationRounds);
    return std::clamp(2 * iRoundUs, 2000L, 20000L);
}

} // namespace

TEST(SettingsDurability, WriterKilledAtRandomPointsLeavesTheOldOrTheNewRound)
{
    TTempFolder folder;
    TTempFolder scratch;
    const unsigned iSeed = std::random_device()();
    std::mt19937 random(iSeed);
    const long iWindowUs = KillWindowUs(folder.Path());
    std::uniform_int_distribution<long> killPoint(0, iWindowUs);
    SCOPED_TRACE("seed " + std::to_string(iSeed));

    const auto start = std::chrono::steady_clock::now();
    int iKnown = StateOf(folder, scratch).Values.value(0).toInt();
    int iKills = 0;
    for (; iKills < KillCount; ++iKills) {
        const TWriter writer = StartWriter(folder.Path());
        ASSERT_GT(writer.iPid, 0);
        const bool bReady = ReadLine(writer.iOutput) == DurabilityLayout::Ready;
        const long iDelayUs = killPoint(random);
        const struct timespec delay = {0, iDelayUs * 1000};
        nanosleep(&delay, nullptr);
        kill(writer.iPid, SIGKILL);
        int iStatus = 0;
        waitpid(writer.iPid, &iStatus, 0);
        const int iReported = LastCommitted(writer.iOutput);
        close(writer.iOutput);
        ASSERT_TRUE(bReady) << "the writer did not start";
        ASSERT_TRUE(WIFSIGNALED(iStatus)) << "the writer ended by itself";

        // Committed and reported, or committed and killed before the report.
        const int iOld = std::max(iKnown, iReported);
        const TFileState state = StateOf(folder, scratch);
        ASSERT_EQ(state.sIntegrity, "ok") << "after kill " << iKills + 1;
        const int iRound = RoundOf(state);
        ASSERT_TRUE(iRound == iOld || iRound == iOld + 1)
            << "after kill " << iKills + 1 << ": round " << iRound << ", expected " << iOld
            << " or " << iOld + 1;
        iKnown = iRound;
    }
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("durability: %d kills within %.1f ms of the writer's start, %d rounds committed,"
                " %.1f s\n",
                iKills, iWindowUs / 1000.0, iKnown, dSeconds);
    RecordProperty("kills", iKills);
    RecordProperty("rounds", iKnown);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.front(), "keyfiller");
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& s) {
        return s.find("broken") != s.npos;
    })) << "the store moved a sound file aside";
}
