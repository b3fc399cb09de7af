// Random rows, designs and updates: the report's entries must come out as the
// plain algorithm gives them, the one that searches the entry list from the
// front, sorts the whole list again after every placed row and places every
// row again after every deletion; and which entries are shown, as the plain
// filter pass shows them. The report itself changes only the entries of the
// rows that change, and filters only the entries that changed.
#include "ReportFixtures.h"
#include "ReportReference.h"
#include "report/ReportText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <map>
#include <random>
#include <set>

using namespace ReportFixtures;

namespace {

// Compares rows first and entries second, because each entry is checked through the row it stands
// on. A failed ASSERT returns from this function only, so the callers ask for HasFatalFailure
// before they go on.
void ExpectSameTree(const TReportModel& report, const TReference& ref, const std::string& sWhere)
{
    ASSERT_EQ(report.DataCount(), int(ref.oRows.size())) << sWhere;
    // The control's row at each position stands for the reference's.
    std::map<const TReportItem*, const TReference::TRow*> rowOf;
    for (int i = 0; i < report.DataCount(); ++i) {
        ASSERT_EQ(report.DataTarget(i), ref.oRows[size_t(i)]->sTarget) << sWhere;
        ASSERT_EQ(report.DataItem(i)->sRows, ref.oRows[size_t(i)]->sValues) << sWhere;
        rowOf[report.DataItem(i)] = ref.oRows[size_t(i)].get();
    }
    // The counts must agree before the loop, which walks the report's entries and indexes the
    // reference's list alongside.
    ASSERT_EQ(report.DisplayList().Count(), int(ref.oEntries.size())) << sWhere;
    int i = 0;
    int groups = 0;
    for (const TDisplayItem* e : report.DisplayList()) {
        // The index moves on here, so the position printed with a wrong key counts from 1.
        const TReference::TEntry& r = *ref.oEntries[size_t(i++)];
        ASSERT_EQ(e->Key(), r.sKey) << sWhere << " at " << i;
        ASSERT_EQ(e->Indent(), r.iIndent) << sWhere << " key " << r.sKey.toStdString();
        ASSERT_EQ(e->HasChildren(), r.bGroup) << sWhere;
        ASSERT_EQ(e->Target(), r.sTarget) << sWhere;
        // Group entries have a row too, and it must be the same one the reference chose. A row
        // that is not in the report's data makes at() throw, which fails the test.
        ASSERT_EQ(rowOf.at(e->ReportItem()), r.poRow) << sWhere << " key " << r.sKey.toStdString();
        // Parents are compared by key, with "-" standing for an entry at the top.
        ASSERT_EQ(e->Parent() ? e->Parent()->Key() : QString("-"),
                  r.poParent ? r.poParent->sKey : QString("-"))
            << sWhere;
        // The title serves as a tag that tells which design made the entry.
        ASSERT_EQ(e->DesignItem()->Title(), r.sDesignTag) << sWhere;
        groups += r.bGroup;
    }
    ASSERT_EQ(report.ParentList().size(), groups) << sWhere;
    // Every tick is on an entry of the tree.
    for (int t = 0; t < report.GetSelectedCount(); ++t) {
        // The entry is looked up in the tree before its own flag is read, so a tick left on a
        // removed entry fails here first.
        ASSERT_GE(report.DisplayList().IndexOf(report.GetSelection(t)), 0) << sWhere;
        ASSERT_TRUE(report.GetSelection(t)->Selected()) << sWhere;
    }
}

// The shown entries as positions in the display list, and the hidden flags
// by position, for the reference's filter.
std::vector<int> ShownPositions(const TReportModel& report)
{
    std::vector<int> positions;
    for (int p = 0; p < report.FilterList().size(); ++p)
        positions.push_back(report.DisplayList().IndexOf(report.FilterList().ReverseItem(p)));
    return positions;
}

std::vector<bool> HiddenFlags(const TReportModel& report)
{
    std::vector<bool> hidden;
    for (const TDisplayItem* e : report.DisplayList())
        hidden.push_back(e->Hidden());
    return hidden;
}

// The reference filters with the report's own pattern and hidden flags, so this compares what
// passes under those flags, not how the flags came about. Positions name the same entry on both
// sides only while the two trees agree.
void ExpectSameShown(const TReportModel& report, TReference& ref, const std::string& sWhere)
{
    ASSERT_EQ(ShownPositions(report), ref.Filter(report.SearchPattern(), HiddenFlags(report)))
        << sWhere;
}

// The list must not be empty, as size() - 1 would wrap round. The distribution's algorithm is left
// to the standard library, so a seed repeats a run only with the same library.
template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& v)
{
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

// Opens or closes a group entry, or ticks an entry, at random.
void TouchAtRandom(TReportModel& report, std::mt19937& rng)
{
    // An empty tree has nothing to touch, and the remainder below would divide by zero.
    const int n = report.DisplayList().Count();
    if (n == 0)
        return;
    TDisplayItem* e = report.DisplayList().Item(int(rng() % uint32_t(n)));
    // The second draw happens only for a group, so the random sequence from here on depends on the
    // tree. Half of the groups drawn are opened or closed; the other half are ticked, as leaves
    // are.
    if (e->HasChildren() && rng() % 2)
        report.SetCollapsed(e, !e->Collapsed());
    else
        report.ToggleSelection(e);
}

// Computers with "!" make group keys that equal other rows' leaf keys.
void RunScenario(uint32_t seed, int iMaxRows = 7)
{
    // Every random choice of the run comes from this engine, so the seed in a failure text repeats
    // it. An added or moved draw changes all that follow.
    std::mt19937 rng(seed);
    auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    // At one group level without an entry index, a row of S has the leaf key "S!1", which is also
    // the group key of computer "S!1". With session 2 as the index it is "S!12". In the same way
    // "SRV1alice" equals the key of group alice below SRV1.
    const std::vector<QString> computers{"SRV1", "srv1", "SRV10",     "SRV2", "Srv2", "",
                                         "a b",  "x-1",  "SRV1alice", "S",    "S!1",  "S!12"};
    const std::vector<QString> processes{"a.exe", "B.exe", "c", "", "a.EXE"};
    const std::vector<QString> sessions{"0", "1", "2", "10", "", "02", "9"};
    const std::vector<QString> users{"alice", "Alice", "bob", "", "SYSTEM", "e1"};
    const std::vector<QString> targets{"SRV1", "srv1", " srv1", "SRV2", "SRV10", "Log"};
    // NOPE is in no header, so levels are also built on a column that does not exist.
    const std::vector<QString> groupColumns{"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME",
                                            "TARGET",   "NOPE",      " computer"};
    // The empty index stands twice and comes up in a third of the draws. It gives all leaves of a
    // group the same key, where the order among equal keys matters.
    const std::vector<QString> entryIndexes{"", "", "SESSION_ID", "COMPUTER", "NOPE", "PROCESS_ID"};
    const std::vector<QString> patterns{"**", "*a*", "*SRV1*", "*1*", "?",
                                        "*",  "",    "*x*",    "a*",  "*E*"};
    const std::vector<QString> searchColumns{"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME",
                                             "nope"};

    TReportModel report;
    // The reference takes over the report's collation, so a difference in order comes from the
    // placing of entries and not from the comparison of keys.
    TReference ref(report.Collation());
    int iDesignGeneration = 0;

    // Gives both sides the same random designs. Without bApply the new designs are set but nothing
    // is rebuilt, so later steps meet entries made under the old ones.
    auto setDesigns = [&](bool bApply) {
        ++iDesignGeneration;
        report.ClearDesigns();
        // The last reference design is the entry design. It stays, as the report's does in
        // ClearDesigns, and new group levels are inserted in front of it.
        ref.oDesigns.erase(ref.oDesigns.begin(), ref.oDesigns.end() - 1);
        ref.sSearchColumns.clear();
        const int levels = int(rng() % 3);
        for (int k = 0; k < levels; ++k) {
            const QString col = Pick(rng, groupColumns);
            // The generation makes titles unique over the run: "g3-0" is the first level set by
            // the third call, so an entry of an older design cannot pass for a new one.
            const QString tag = QStringLiteral("g%1-%2").arg(iDesignGeneration).arg(k);
            report.DesignAddIndex(col)->SetTitle(tag);
            ref.oDesigns.insert(ref.oDesigns.end() - 1, {col, tag});
        }
        const QString idx = Pick(rng, entryIndexes);
        report.DesignItem()->SetIndex(idx);
        ref.oDesigns.back().sIndex = idx;
        // Up to three search columns, possibly the same one twice or an unknown one. With none,
        // every leaf passes the search.
        for (int s = int(rng() % 4); s > 0; --s) {
            const QString col = Pick(rng, searchColumns);
            report.DesignAddSearch(col);
            ref.sSearchColumns.append(col);
        }
        if (bApply) {
            report.ApplyDesign();
            ref.Rebuild();
        }
    };
    // Returns the text for the report and adds to given the values the ingest should make of it.
    // Both must come from one call, since a second would draw other rows.
    auto makeText = [&](const QString& target, std::vector<QStringList>& given) {
        QString text;
        // Between 0 and iMaxRows - 1 rows, so the default gives at most 6. An empty text is wanted
        // too: as an update it only deletes.
        const int n = int(rng() % uint32_t(iMaxRows));
        for (int i = 0; i < n; ++i) {
            // A braced list is evaluated from left to right, so the draws come in a fixed order.
            QStringList v{Pick(rng, computers), Pick(rng, processes), QString::number(rng() % 50),
                          Pick(rng, sessions), Pick(rng, users)};
            if (v[0].isEmpty() && chance(50))
                v[0] = target;
            // An empty plain value at the end of a line would join the next
            // line; quoted, it stays empty.
            QStringList written;
            for (const QString& s : v)
                written.append(TReference::Trim(s).isEmpty() ? QStringLiteral("\"\"") : s);
            text += written.join(u',') + QStringLiteral("\r\n");
            // Plain values are trimmed by the ingest.
            for (QString& s : v)
                s = TReference::Trim(s);
            given.push_back(v);
        }
        return text;
    };

    // Set once, because the entry design and its title outlive ClearDesigns; the leaves are
    // compared by this title.
    report.DesignItem()->SetTitle("entry");
    // One run in five starts without a header, and its rows hold the target only until a ClearData
    // step teaches the header.
    if (chance(80)) {
        LearnSessionHeader(report);
        ref.sHeader = QStringList{"TARGET",     "COMPUTER",   "PROCESS_NAME",
                                  "PROCESS_ID", "SESSION_ID", "USER_NAME"};
    }
    setDesigns(true);

    const int ops = 14;
    for (int op = 0; op < ops; ++op) {
        const std::string where = "seed " + std::to_string(seed) + " op " + std::to_string(op);
        const int kind = int(rng() % 100);
        if (kind < 45) { // a server's answer, as the session screen handles it
            const QString t = Pick(rng, targets);
            std::vector<QStringList> given;
            const QString text = makeText(t, given);
            // An update has to come out as a deletion of the target's rows followed by its new
            // rows at the end, which is how the reference does it.
            report.UpdateData(t, text, false);
            ref.Delete(t);
            for (const QStringList& g : given)
                ref.AddRow(t, g);
        } else if (kind < 60) {
            const QString t = Pick(rng, targets);
            std::vector<QStringList> given;
            // makeText fills given while the argument is evaluated, so the rows are there for the
            // loop below.
            report.AddData(t, makeText(t, given), false);
            for (const QStringList& g : given)
                ref.AddRow(t, g);
        } else if (kind < 70) {
            const QString t = Pick(rng, targets);
            report.DeleteData(t);
            ref.Delete(t);
        } else if (kind < 78) {
            setDesigns(chance(70));
        } else if (kind < 84) {
            report.ApplyDesign();
            ref.Rebuild();
        } else if (kind < 88) {
            // Only the entries go; the rows stay on both sides. Rows added next are placed in an
            // empty tree, and the old ones come back with the next rebuild.
            report.ClearDisplayList();
            ref.oEntries.clear();
        } else if (kind < 89) {
            TouchAtRandom(report, rng);
        } else if (kind < 90) {
            // ClearData also resets the header to TARGET alone, so it is learnt again; without
            // that, later rows would keep no values.
            report.ClearData();
            ref.oEntries.clear();
            ref.oRows.clear();
            ref.sHeader = QStringList{"TARGET"};
            LearnSessionHeader(report);
            ref.sHeader = QStringList{"TARGET",     "COMPUTER",   "PROCESS_NAME",
                                      "PROCESS_ID", "SESSION_ID", "USER_NAME"};
        } else {
            report.Search(Pick(rng, patterns));
        }
        ExpectSameTree(report, ref, where);
        if (::testing::Test::HasFatalFailure())
            return;
        // Some steps, such as AddData, leave the shown entries for a later pass, so one is run
        // before they are compared.
        report.RefreshFilter(true);
        ExpectSameShown(report, ref, where);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// The live view: many servers, each answer replacing one server's rows with
// a fresh listing in which some processes went, some changed and some are
// new, while the user searches, ticks and opens and closes groups. After
// each step the tree and the shown entries are the plain algorithm's, and
// the ticks on other servers' entries are still there.
void RunRefreshScenario(uint32_t seed)
{
    std::mt19937 rng(seed);
    auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    auto pick = [&rng](const std::vector<QString>& v) { return Pick(rng, v); };
    const std::vector<QString> processes{"sshd", "bash", "Bash", "vim", "", "cron", "a!1"};
    // SRV1 and 0alice make the same key as SRV10 and alice, under another
    // parent.
    const std::vector<QString> users{"alice", "Alice", "bob", "", "root", "!1", "0alice"};
    const std::vector<QString> sessions{"0", "1", "2", "10", ""};
    const std::vector<QString> patterns{"**", "*a*", "*s*", "*1*", "*ro*", "?", "*alice*"};
    // The five views of the session screen and two of its own.
    struct TView {
        // An empty sSecond means a single group level, and an empty sIndex gives the leaves of a
        // group equal keys.
        QString sGroup, sSecond, sIndex;
    };
    const std::vector<TView> views{{"COMPUTER", "", "SESSION_ID"}, {"USER_NAME", "", "COMPUTER"},
                                   {"COMPUTER", "", ""},           {"USER_NAME", "", ""},
                                   {"PROCESS_NAME", "", ""},       {"COMPUTER", "USER_NAME", ""},
                                   {"TARGET", "", "PROCESS_ID"}};
    // Between 2 and 12 servers. SRV10, needed for the equal keys described above, takes part only
    // in runs with 11 or 12.
    const int iServers = 2 + int(rng() % 11);

    TReportModel report;
    TReference ref(report.Collation());
    LearnSessionHeader(report);
    ref.sHeader =
        QStringList{"TARGET", "COMPUTER", "PROCESS_NAME", "PROCESS_ID", "SESSION_ID", "USER_NAME"};
    const TView& view = views[rng() % views.size()];
    report.DesignItem()->SetTitle("entry");
    report.DesignAddIndex(view.sGroup)->SetTitle("g0");
    // Inserted in front of the entry design, which has to stay last in the reference's list.
    ref.oDesigns.insert(ref.oDesigns.end() - 1, {view.sGroup, "g0"});
    if (!view.sSecond.isEmpty()) {
        report.DesignAddIndex(view.sSecond)->SetTitle("g1");
        ref.oDesigns.insert(ref.oDesigns.end() - 1, {view.sSecond, "g1"});
    }
    report.DesignItem()->SetIndex(view.sIndex);
    ref.oDesigns.back().sIndex = view.sIndex;
    for (const QString c : {"COMPUTER", "USER_NAME", "PROCESS_NAME"}) {
        report.DesignAddSearch(c);
        ref.sSearchColumns.append(c);
    }
    report.ApplyDesign();
    ref.Rebuild();

    // Each server's listing as it stands: its values after the target.
    std::vector<std::vector<QStringList>> listings{size_t(iServers)};
    // Each new process gets its own id, so rows that are otherwise alike can still be told apart
    // when their values are compared.
    int iNextPid = 1;
    // About 90 of 100 rows name their server, 5 write it in lower case and 5 name one of SRV0 to
    // SRV2. A group can thus hold rows of several targets, and replacing one target's rows must
    // not take the group from the others.
    auto newProcess = [&](int s) {
        // A server's rows mostly name the server; some name it otherwise.
        const QString computer = chance(90)   ? QStringLiteral("SRV%1").arg(s)
                                 : chance(50) ? QStringLiteral("srv%1").arg(s)
                                              : QStringLiteral("SRV%1").arg(rng() % 3);
        return QStringList{computer, pick(processes), QString::number(iNextPid++), pick(sessions),
                           pick(users)};
    };
    // Surviving rows keep their order, and most come back unchanged, as in a real refresh.
    auto nextListing = [&](int s) {
        std::vector<QStringList> next;
        for (const QStringList& row : listings[size_t(s)]) {
            if (chance(15))
                continue; // the process ended
            QStringList changed = row;
            if (chance(5))
                changed[1] = pick(processes); // it ran another program
            if (chance(3))
                changed[4] = pick(users);
            next.push_back(changed);
            // The old row is repeated, not the changed one. If nothing changed, two equal rows
            // stand together; otherwise the old and new values appear side by side under one
            // process id.
            if (chance(3))
                next.push_back(row); // the same line twice
        }
        // Up to five new rows go in at any place, the end included. The added 1 also keeps the
        // divisor above zero when the listing has become empty.
        for (int n = int(rng() % 6); n > 0; --n)
            next.insert(next.begin() + std::ptrdiff_t(rng() % (next.size() + 1)), newProcess(s));
        return next;
    };
    // Empty values are quoted so that they do not run into the next line. The values drawn here
    // have no outer blanks, so unlike in makeText nothing needs trimming for the reference.
    auto text = [](const std::vector<QStringList>& rows) {
        QString t;
        for (const QStringList& v : rows) {
            QStringList written;
            for (const QString& x : v)
                written.append(x.isEmpty() ? QStringLiteral("\"\"") : x);
            t += written.join(u',') + QStringLiteral("\r\n");
        }
        return t;
    };

    for (int s = 0; s < iServers; ++s) {
        const QString target = QStringLiteral("SRV%1").arg(s);
        for (int n = int(rng() % 12); n > 0; --n)
            listings[size_t(s)].push_back(newProcess(s));
        // These targets have no rows yet, so the update only adds and the reference needs no
        // deletion.
        report.UpdateData(target, text(listings[size_t(s)]), false);
        for (const QStringList& v : listings[size_t(s)])
            ref.AddRow(target, v);
    }
    report.RefreshFilter(true);
    for (int op = 0; op < 40; ++op) {
        const std::string where = "seed " + std::to_string(seed) + " op " + std::to_string(op);
        const int s = int(rng() % uint32_t(iServers));
        const QString target = QStringLiteral("SRV%1").arg(s);
        const int kind = int(rng() % 100);
        // Ticked entries of other servers must outlive this step.
        std::set<const TDisplayItem*> othersTicked;
        // Collected before the step, as pointers: the entries themselves must survive, not just
        // their keys. Targets are folded first because an answer may have stored its server's name
        // in lower case.
        for (const TDisplayItem* e : report.DisplayList())
            if (e->Selected() && UpperAsciiLetters(e->Target()) != target)
                othersTicked.insert(e);
        if (kind < 65) {
            listings[size_t(s)] = nextListing(s);
            // The answer names the server as the user typed it, and comes
            // with its header line, as the plug-in's answers do, or without.
            const bool bHeader = chance(50);
            // The reference gets the same spelling, since the report stores the target as given
            // and ExpectSameTree compares it.
            const QString given = chance(80) ? target : target.toLower();
            report.UpdateData(
                given, (bHeader ? kSessionHeader : QString()) + text(listings[size_t(s)]), bHeader);
            ref.Delete(given);
            for (const QStringList& v : listings[size_t(s)])
                ref.AddRow(given, v);
            // Checked before any RefreshFilter, because UpdateData has to leave the shown entries
            // current. The full pass further down must then agree as well.
            ExpectSameShown(report, ref, where + " (update filters)");
        } else if (kind < 70) {
            // The server's next listing starts from nothing and can only bring new processes.
            listings[size_t(s)].clear();
            report.DeleteData(target);
            ref.Delete(target);
        } else if (kind < 78) {
            report.Search(pick(patterns));
        } else {
            TouchAtRandom(report, rng);
        }
        ExpectSameTree(report, ref, where);
        if (::testing::Test::HasFatalFailure())
            return;
        // Only updates and deletions are held to this, as a random touch may take a tick away. The
        // lookup comes first, so an entry that is gone fails the test without being read.
        if (kind < 70) {
            for (const TDisplayItem* e : othersTicked)
                ASSERT_TRUE(report.DisplayList().IndexOf(e) >= 0 && e->Selected()) << where;
        }
        report.RefreshFilter(true);
        ExpectSameShown(report, ref, where);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Runs the scenarios under the locale named by the parameter, since the order of the keys depends
// on the locale.
class ReportProperty : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process. It is saved before the change and put
        // back in TearDown, or later tests would sort by this one. The scenarios create their
        // reports afterwards, in the test body.
        oSaved = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override { QLocale::setDefault(oSaved); }
    QLocale oSaved;
};

TEST_P(ReportProperty, EntryOrderMatchesReferenceAlgorithm)
{
    // QLocale() is the default set in SetUp. The seeds start at 1000 under each locale, so the
    // first 60 run under all three.
    const int scenarios = QLocale().language() == QLocale::C ? 150 : 60;
    for (int s = 0; s < scenarios; ++s) {
        RunScenario(uint32_t(1000 + s));
        // Stops at the first failing seed, whose number is in the message.
        if (HasFatalFailure())
            return;
    }
}

// Updates large enough that many entries go and come at once.
TEST(ReportPropertyLarge, LargeUpdatesMatchReferenceAlgorithm)
{
    for (int s = 0; s < 12; ++s) {
        // With 90 as the limit a single text can bring 89 rows.
        RunScenario(uint32_t(5000 + s), 90);
        if (HasFatalFailure())
            return;
    }
}

TEST_P(ReportProperty, RefreshesOfOneServerAmongManyMatchReferenceAlgorithm)
{
    const int scenarios = QLocale().language() == QLocale::C ? 80 : 30;
    for (int s = 0; s < scenarios; ++s) {
        RunRefreshScenario(uint32_t(9000 + s));
        if (HasFatalFailure())
            return;
    }
}

// The locale name becomes part of the test name, where letters, digits and underscores are
// allowed.
INSTANTIATE_TEST_SUITE_P(Locales, ReportProperty, ::testing::Values("C", "en_US", "cs_CZ"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ReportCollation, SortKeysOrderAsTheComparison)
{
    // "ch", "ci" and "h" are here for Czech, which sorts ch as a letter of its own after h; in
    // English it comes before ci.
    const QStringList words{"",          "a",      "A",    "b",          "B",      "ab",
                            "aB",        "a b",    "a-b",  "SRV1",       "srv10",  "SRV10!1",
                            "SRV1alice", "!0100",  "!010", "!020",       "\u00E9", "E",
                            "e",         "\u00C9", "z",    "ch",         "ci",     "h",
                            "1",         "10",     "2",    "\U0001F600", "\uFFFD", "a\u0001"};
    for (const char* loc : {"C", "en_US", "cs_CZ", "da_DK"}) {
        TKeyCollation coll{QLocale(QString::fromLatin1(loc))};
        for (const QString& a : words)
            for (const QString& b : words) {
                // Only the signs are compared, as the size of either result carries no meaning.
                // Each pair is taken in both directions and each word with itself, so less, equal
                // and greater are all covered.
                const int byCompare = coll.Compare(a, b);
                const int byKey = coll.SortKey(a).compare(coll.SortKey(b));
                EXPECT_EQ(byCompare < 0, byKey < 0)
                    << loc << " " << a.toStdString() << " / " << b.toStdString();
                EXPECT_EQ(byCompare == 0, byKey == 0)
                    << loc << " " << a.toStdString() << " / " << b.toStdString();
            }
    }
}

TEST(ReportCollation, CaseInsensitiveInEveryLocale)
{
    for (const char* loc : {"C", "en_US"}) {
        TKeyCollation coll{QLocale(QString::fromLatin1(loc))};
        // The result must be exactly 0, not a near tie broken by case. The C locale is included
        // because its plain comparison would tell the two spellings apart.
        EXPECT_EQ(coll.Compare(u"srv1", u"SRV1"), 0) << loc;
        EXPECT_EQ(coll.SortKey("srv1").compare(coll.SortKey("SRV1")), 0) << loc;
        EXPECT_LT(coll.Compare(u"SRV1", u"srv2"), 0) << loc;
    }
}

} // namespace
