// Table-driven tests name each case by its `name` field: gtest shows that
// name in the test's name and wherever it prints the case (test listings,
// failures) instead of the case's bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace foliant::testing {

template <typename Case>
concept NamedCase = requires(const Case& c) { std::string_view(c.name); };

// The last argument of INSTANTIATE_TEST_SUITE_P: each test is named after its case.
struct CaseName {
  template <NamedCase Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

// gtest looks PrintTo up by argument-dependent lookup, in the namespace of
// the case's type: a test file brings this one there with
// `using foliant::testing::PrintTo;` next to its case types.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace foliant::testing
