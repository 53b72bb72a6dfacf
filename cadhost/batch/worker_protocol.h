// What cadbatch and its host workers say to each other over the worker's standard input and
// output: one job after another, one line per field, fields separated by a tab. Both sides write
// and read it through this file alone.
//
//   cadbatch -> worker:  "drawing\t<path>", "obj\t<path>", "script\t<name>", "explode",
//                        "png\t<path>", "thumbnail\t<path>", "line\t<script line>" ..., then
//                        "run": the job starts.
//   worker -> cadbatch:  "ready" once the modules are loaded (or "fatal\t<why>" and the worker
//                        ends), then per job
//                        "done\t<outcome>\t<meshes>\t<faces>\t<warnings>\t<message>\t<memory>",
//                        <memory> 1 when the job failed for want of memory (absent: 0),
//                        after "read\t<identity>" (the drawing as the worker opened it, said
//                        only when it stayed so until the job ended) and "wrote\t<identity>"
//                        (the OBJ it wrote), the file identities of file_identity.h that a
//                        stamp keeps; a result without them is not stamped.
//
// A value holds no line break; the message holds no tab either (it is flattened).
#pragma once

#include "cadhost/batch/file_identity.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadbatch {

// What became of one drawing, as the report names it.
enum class Outcome { Exported, NoMeshes, UpToDate, Failed, Timeout, Crashed, Cancelled };

std::string_view outcomeName(Outcome outcome);
// The outcome of its name; false when the name is none.
bool parseOutcome(std::string_view name, Outcome& outcome);

// The message as one line without tabs: line breaks and tabs become spaces.
std::string flattenMessage(std::string_view text);

// One job: a drawing, where its OBJ goes, and the script lines the worker runs on it.
struct JobRequest {
  std::string drawing;
  std::string obj;
  std::string scriptName;  // a person's own script (for messages); empty: cadbatch's own lines
  bool explode = false;    // every block reference and MESH exploded first
  std::string png;         // the picture to draw after the lines; empty: none
  // A small picture for the batch's page alone: drawn like `png`, but one that cannot be drawn
  // does not fail the drawing. Empty: none.
  std::string thumbnail;
  std::vector<std::string> lines;
};

// The request's lines, ending in "run\n".
std::string formatJobRequest(const JobRequest& job);
// Takes one line of a request (without its line end) into `job`; true when it was "run".
bool readJobRequestLine(std::string_view line, JobRequest& job);

// What a worker says of one job.
struct JobResult {
  Outcome outcome = Outcome::Failed;
  long long meshes = 0;
  long long faces = 0;
  long long warnings = 0;  // the reader's warnings
  std::string message;     // the failure, or the first reader warning
  bool outOfMemory = false;
};

// One line a worker says (without its line end).
struct WorkerLine {
  enum class Kind { Ready, Fatal, Read, Wrote, Done, Unknown };
  Kind kind = Kind::Unknown;
  std::string fatal;                     // Kind::Fatal: why the worker could not start
  std::optional<FileIdentity> identity;  // Kind::Read, Kind::Wrote: of the drawing, of the OBJ
  JobResult result;                      // Kind::Done
};

std::string formatReady();
std::string formatFatal(std::string_view why);
std::string formatRead(const FileIdentity& drawing);
std::string formatWrote(const FileIdentity& obj);
std::string formatDone(const JobResult& result);
WorkerLine parseWorkerLine(std::string_view line);

}  // namespace cadbatch
