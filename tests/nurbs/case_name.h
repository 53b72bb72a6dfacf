// Test names for parameterised tables: the case's `name` with every non-alphanumeric turned into
// '_'.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& param_info) {
  std::string name;
  for (const char* p = param_info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}
