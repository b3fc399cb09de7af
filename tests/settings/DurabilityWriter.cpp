// The writer of the durability test: saves round after round into the
// settings store in the folder it is given, until it is killed. A round is
// one transaction that sets every value and the computer list to the next
// round number; once it is committed, the number goes to standard output.
#include <string>
#include <unistd.h>

#include "DurabilityLayout.h"
#include "SettingsUnit.h"
#include "SqliteSettingsStore.h"

namespace {

void Say(const std::string& sLine)
{
    const std::string sOut = sLine + "\n";
    (void)!write(STDOUT_FILENO, sOut.data(), sOut.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const TSettingsLocation location = TSettingsLocation::InFolder(argv[1]);
    Say(DurabilityLayout::Ready);
    for (;;) {
        TSqliteSettingsStore store(location);
        TKeyHandle hKey;
        if (!store.CreateKey(HKEY_LOCAL_MACHINE, DurabilityLayout::KeyPath, hKey))
            continue;
        TRegValue round;
        const int iRound =
            (store.QueryValue(hKey, DurabilityLayout::ValueNames[0], round) ? round.sText.toInt()
                                                                            : 0) +
            1;
        for (const char* sName : DurabilityLayout::ValueNames)
            store.SetTextValue(hKey, sName, QString::number(iRound));
        SaveComputerList(store, DurabilityLayout::Entries(iRound));
        if (store.Commit())
            Say(std::to_string(iRound));
    }
}
