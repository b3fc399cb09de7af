#include <gtest/gtest.h>

#include "KeyFillerFile.h"
#include "TempFolder.h"

TEST(KeyFillerFile, FormatParsesBack)
{
    TKeyFiller filler;
    ASSERT_TRUE(ParseKeyFiller(FormatKeyFiller(DefaultKeyFiller()), filler));
    EXPECT_EQ(filler, DefaultKeyFiller());
}

TEST(KeyFillerFile, ParseRules)
{
    const std::string sDigits = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    struct TCase {
        const char* sName;
        std::string sText;
        bool bValid;
    };
    const TCase cases[] = {
        {"plain", sDigits, true},
        {"comments-and-blanks",
         "# note\n  " + sDigits.substr(0, 30) + " \r\n\t" + sDigits.substr(30) + "\n", true},
        {"too-short", sDigits.substr(2), false},
        {"too-long", sDigits + "00", false},
        {"not-hex", sDigits.substr(1) + "g", false},
        {"empty", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        TKeyFiller filler{};
        EXPECT_EQ(ParseKeyFiller(c.sText, filler), c.bValid);
        if (c.bValid) {
            for (int i = 0; i < 32; ++i)
                EXPECT_EQ(filler[i], i);
        }
    }
}

TEST(KeyFillerFile, MissingFileMeansDefaultAndBadFileMeansNone)
{
    TTempFolder folder;
    TKeyFiller filler{};
    EXPECT_TRUE(ReadKeyFiller(folder.File("missing"), filler));
    EXPECT_EQ(filler, DefaultKeyFiller());

    WriteWholeFile(folder.File("bad"), "not a filler\n");
    EXPECT_FALSE(ReadKeyFiller(folder.File("bad"), filler));
    // A folder where the file should be cannot be read as one.
    EXPECT_FALSE(ReadKeyFiller(folder.Path(), filler));
}
