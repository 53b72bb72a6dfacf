// Which outcome a job has, from what its session did: the rule in one place, so that a Ctrl-C
// that came as an OBJ was committed does not make a whole OBJ "cancelled".
#pragma once

#include "cadhost/batch/worker_protocol.h"

namespace cadbatch {

struct JobFacts {
  bool objNamed = true;          // the job names an OBJ to write
  bool committed = false;        // a new OBJ is at its path (renamed whole by the writer)
  bool failed = false;           // a command failed (the export, or a line of the script)
  bool nothingToExport = false;  // the failure was the export's: nothing of its kinds selected
  bool interrupted = false;      // a Ctrl-C reached the job
  bool explodeFailed = false;    // --explode left references it could not explode
};

// Exported when a new OBJ is there and nothing failed, whether or not a Ctrl-C came (the writer
// lets a commit finish); otherwise cancelled by a Ctrl-C, no-meshes or failed as the failure says,
// and failed when a job that names an OBJ wrote none.
Outcome outcomeOf(const JobFacts& facts);

}  // namespace cadbatch
