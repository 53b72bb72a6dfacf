// Tests of the process-wide worker thread count.
#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// Leaves the setting and VANTRIL_JOBS as the test found them.
class WorkerThreads : public ::testing::Test {
 protected:
  // Copies the value before unsetting it, as the pointer from getenv may not outlive the change.
  // Both sources of a count are then cleared, so each test starts from the default.
  void SetUp() override {
    if (const char* value = std::getenv(kJobsVariable)) m_saved = value;
    ::unsetenv(kJobsVariable);
    SetWorkerThreadCount(0);
  }
  void TearDown() override {
    SetWorkerThreadCount(0);
    if (m_saved)
      ::setenv(kJobsVariable, m_saved->c_str(), 1);
    else
      ::unsetenv(kJobsVariable);
  }

 private:
  // Empty when the variable was not set, which TearDown must tell apart from one set to an empty
  // string.
  std::optional<std::string> m_saved;
};

TEST_F(WorkerThreads, ParsesOnlyPlainCountsInRange) {
  struct Case {
    const char* text;
    bool ok;
    int count;
  };
  // Refused text must leave `count` at its initial 0. Leading zeros are read as decimal, and a
  // number too large for an int is refused, not wrapped.
  const Case cases[] = {
      {"1", true, 1},     {"16", true, 16},
      {"256", true, 256}, {"007", true, 7},
      {"0", false, 0},    {"257", false, 0},
      {"", false, 0},     {"-1", false, 0},
      {"+4", false, 0},   {" 4", false, 0},
      {"4 ", false, 0},   {"4x", false, 0},
      {"1e2", false, 0},  {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int count = 0;
    EXPECT_EQ(ParseWorkerThreadCount(c.text, count), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(count, c.count) << "'" << c.text << "'";
  }
}

TEST_F(WorkerThreads, DefaultIsTheProcessorsThisProcessMayUse) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(CountAvailableProcessors(), CPU_COUNT(&set));
  // The affinity mask counts, not the machine: a process bound to 2 of 8 processors gets 2, up to
  // the maximum.
  EXPECT_EQ(GetWorkerThreadCount(), std::min(CPU_COUNT(&set), kMaxWorkerThreads));
}

TEST_F(WorkerThreads, EnvironmentChoosesUnlessSetAndIsIgnoredWhenInvalid) {
  ::setenv(kJobsVariable, "3", 1);
  EXPECT_EQ(GetWorkerThreadCount(), 3);
  SetWorkerThreadCount(5);
  EXPECT_EQ(GetWorkerThreadCount(), 5);
  // Zero withdraws the explicit 5, so the 3 from the environment applies again.
  SetWorkerThreadCount(0);
  EXPECT_EQ(GetWorkerThreadCount(), 3);
  ::setenv(kJobsVariable, "none", 1);
  // The new value counts without any reset, so the variable is not remembered from the earlier
  // calls.
  EXPECT_EQ(GetWorkerThreadCount(), std::min(CountAvailableProcessors(), kMaxWorkerThreads));
}

}  // namespace
