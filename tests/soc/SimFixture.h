// Every firmware test starts from a powered-on model.
#ifndef VANTA_TEST_SIM_FIXTURE_H
#define VANTA_TEST_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include "Sim.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// Runs firmware code that must end the run, and returns the record.
#define EXPECT_RUN_END(kind_text, statement)            \
    ([&] {                                              \
        sim::RunEnd end_ = sim::run([&] {               \
            statement;                                  \
        });                                             \
        EXPECT_EQ(end_.kind, kind_text) << end_.detail; \
        return end_;                                    \
    }())

#endif
