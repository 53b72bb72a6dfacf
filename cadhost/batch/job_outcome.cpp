// Which outcome a job has, from what its session did.
#include "cadhost/batch/job_outcome.h"

namespace cadbatch {

Outcome outcomeOf(const JobFacts& f) {
  if (f.explodeFailed) return Outcome::Failed;
  if (!f.failed && f.committed) return Outcome::Exported;
  if (f.interrupted) return Outcome::Cancelled;
  if (f.failed) return f.nothingToExport ? Outcome::NoMeshes : Outcome::Failed;
  return f.objNamed ? Outcome::Failed : Outcome::Exported;
}

}  // namespace cadbatch
