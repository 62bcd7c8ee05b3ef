// Number words of the shell's commands: whole words in the three bases, at their full width.
#include <gtest/gtest.h>

#include "BldShell.h"

namespace {

TEST(BldParseNumber, TakesWholeNumberWordsAtTheirFullWidth)
{
    const struct {
        const char* pWord;
        int Rc;
        UINT64 Value;
    } kCases[] = {
        {"0", 0, 0},
        {"4096", 0, 4096},
        {"0x40", 0, 0x40},
        {"0XfF", 0, 0xff},
        {"0777", 0, 0777},
        {"0xffffffff", 0, 0xffffffffu},
        {"0x1ff700040", 0, 0x1ff700040ULL},  // kept whole, so that a caller can refuse it
        {"4294967296", 0, 0x100000000ULL},
        {"99999999999999999999999", 0, ~0ULL},  // beyond 64 bits
        {"abc", -1, 0},                         // not a number, not address 0
        {"0x", -1, 0},
        {"12ab", -1, 0},
        {"08", -1, 0},  // octal has no digit 8
        {"-1", -1, 0},
        {"+1", -1, 0},
        {" 1", -1, 0},
        {"", -1, 0},
    };
    for (const auto& Case : kCases) {
        UINT64 Value = 0xdeadbeefu;
        EXPECT_EQ(BldParseNumber(Case.pWord, &Value), Case.Rc) << "'" << Case.pWord << "'";
        EXPECT_EQ(Value, Case.Rc == 0 ? Case.Value : 0xdeadbeefu) << "'" << Case.pWord << "'";
    }
}

}  // namespace
