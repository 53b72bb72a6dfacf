// Runs the drawings of a batch in host worker processes: at most `jobs` at a time, each worker
// taking one drawing after another and replaced when it dies; a drawing that crashes or hangs its
// worker is that drawing's outcome alone.
#pragma once

#include "cadhost/batch/batch_report.h"
#include "cadhost/batch/drawing_list.h"
#include "cadhost/batch/job_script.h"
#include "cadhost/batch/progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cadbatch {

struct WorkerLaunch {
  std::string program;            // cadbatch-worker, or a stand-in
  std::vector<std::string> args;  // after the program name
  std::string privateFolder;      // the batch's own scratch folder: settings copies, stderr
  std::string settingsToCopy;     // the person's settings file, copied for each worker
  uint64_t memoryBytes = 0;       // RLIMIT_AS of each worker; 0: none
  int jobs = 1;
  double timeoutSeconds = 600;
};

// What the batch ended with.
struct BatchEnd {
  bool interrupted = false;  // Ctrl-C (or SIGTERM, SIGHUP)
  int signal = 0;            // the first of those signals, which cadbatch ends by
  std::string fatal;         // the host could not start at all (its module did not load)
};

// Runs `drawings[i]` for every i in `toRun` (results[i] is filled in, results of the others are
// left as they are) and reports each through `progress`. Stamps what it exported with `options`.
BatchEnd runDrawings(const WorkerLaunch& launch, const ExportChoices& choices,
                     const std::string& options, const std::vector<BatchDrawing>& drawings,
                     const std::vector<size_t>& toRun, const std::vector<long long>& sizes,
                     std::vector<DrawingResult>& results, Progress& progress);

}  // namespace cadbatch
