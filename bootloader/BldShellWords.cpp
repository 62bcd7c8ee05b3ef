// The shell's words: the partition words, indexed by partition id, and number words.
#include "BldShell.h"

#include <stdlib.h>

const char* const BldSysPartWordTable[VANTA_NUM_SYS_PARTITION] = {"bst", "bld", "fw", "atf", "hyp"};

const char* const BldUserPartWordTable[VANTA_NUM_USER_PARTITION] = {
    "vendor", "sys",  "dsp",  "rom",  "linux", "rfs",  "hiber", "vri",  "calib",
    "pref",   "stg1", "stg2", "rvd0", "rvd1",  "rvd2", "rvd3",  "rvd4",
};

int BldParseNumber(const char* pWord, UINT64* pValue)
{
    // A sign or leading blank, which strtoull would take, is no number word.
    if (pWord == NULL || pWord[0] < '0' || pWord[0] > '9') {
        return -1;
    }
    char* pEnd = NULL;
    unsigned long long Value = strtoull(pWord, &pEnd, 0);
    if (*pEnd != '\0') {
        return -1;
    }
    *pValue = Value;
    return 0;
}
