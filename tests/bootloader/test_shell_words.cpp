// Number words of the shell's commands: whole words of at most 32 bits, in the three bases.
#include <gtest/gtest.h>

#include "BldShell.h"

namespace {

TEST(BldParseNumber, TakesWhole32BitNumbersAndRefusesEverythingElse)
{
    const struct {
        const char* pWord;
        int Rc;
        UINT32 Value;
    } kCases[] = {
        {"0", 0, 0},
        {"4096", 0, 4096},
        {"0x40", 0, 0x40},
        {"0XfF", 0, 0xff},
        {"0777", 0, 0777},
        {"0xffffffff", 0, 0xffffffffu},
        {"4294967295", 0, 0xffffffffu},
        {"0x1ff700040", -1, 0},          // wider than 32 bits: not cut to 0xff700040
        {"4294967296", -1, 0},
        {"0x100000000", -1, 0},
        {"99999999999999999999999", -1, 0},  // beyond 64 bits as well
        {"abc", -1, 0},                  // not a number, not address 0
        {"0x", -1, 0},
        {"12ab", -1, 0},
        {"08", -1, 0},                   // octal has no digit 8
        {"-1", -1, 0},
        {"+1", -1, 0},
        {" 1", -1, 0},
        {"", -1, 0},
    };
    for (const auto& Case : kCases) {
        UINT32 Value = 0xdeadbeefu;
        EXPECT_EQ(BldParseNumber(Case.pWord, &Value), Case.Rc) << "'" << Case.pWord << "'";
        EXPECT_EQ(Value, Case.Rc == 0 ? Case.Value : 0xdeadbeefu) << "'" << Case.pWord << "'";
    }
}

}  // namespace
