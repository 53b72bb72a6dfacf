// What the DWG tests share: the samples kept here, whether the reader can run, opening a drawing,
// and environment variables set for one test.
#pragma once

#include "cadhost/runtime/runtime.h"
#include "testsupport/child_process.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace dwgtest {

inline std::string samplePath(const std::string& name) {
  return std::string(DWG_SAMPLES) + "/" + name;
}

struct Opened {
  std::unique_ptr<cadrt::Database> db;
  std::string error;
};

inline Opened openFile(const std::string& path) {
  Opened o;
  o.db = cadrt::openDrawing(path, o.error);
  return o;
}

// A program run with the test's defaults (no input, the test's folder).
inline testsupport::ChildResult runProgram(std::vector<std::string> argv) {
  testsupport::ChildRun run;
  run.argv = std::move(argv);
  return testsupport::runChild(run);
}

// A test case's name for gtest: letters and digits, the rest underscores.
template <class Info>
std::string caseName(const Info& param) {
  std::string name = param.param.name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Why real DWG drawings cannot be read here (Node.js or the package not installed), or nothing.
inline std::optional<std::string> readerMissing() {
  static const std::optional<std::string> missing = [] {
    const Opened o = openFile(samplePath("sample_base_empty.dwg"));
    return o.db || o.error.find("is not installed") == std::string::npos
               ? std::nullopt
               : std::optional<std::string>(o.error);
  }();
  return missing;
}

#define SKIP_WITHOUT_DWG_READER()                                          \
  do {                                                                     \
    if (const auto why = ::dwgtest::readerMissing()) GTEST_SKIP() << *why; \
  } while (false)

// Sets an environment variable for the scope, and restores what it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace dwgtest
