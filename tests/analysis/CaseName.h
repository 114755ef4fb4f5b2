#pragma once

#include <gtest/gtest.h>
#include <string>

// The name of a parameterized test's case, taken from the `name` member of its table row.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    return row.param.name;
}
