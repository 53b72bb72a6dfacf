// What cadbatch and its host workers say to each other over the worker's standard input and
// output: one job after another, one line per field, fields separated by a tab.
//
//   cadbatch -> worker:  "drawing\t<path>", "obj\t<path>", "explode", "line\t<script line>" ...,
//                        then "run": the job starts.
//   worker -> cadbatch:  "ready" once the modules are loaded (or "fatal\t<why>" and the worker
//                        ends), then per job
//                        "done\t<outcome>\t<meshes>\t<faces>\t<warnings>\t<message>",
//                        after "read\t<identity>" (the drawing as the worker opened it, said
//                        only when it stayed so until the job ended) and "wrote\t<identity>"
//                        (the OBJ it wrote), the file identities of file_identity.h that a
//                        stamp keeps; a result without them is not stamped.
//
// A value holds no line break; the message holds no tab either (it is flattened).
#pragma once

#include <string>
#include <string_view>

namespace cadbatch {

// What became of one drawing, as the report names it.
enum class Outcome { Exported, NoMeshes, UpToDate, Failed, Timeout, Crashed, Cancelled };

std::string_view outcomeName(Outcome outcome);
// The outcome of its name; false when the name is none.
bool parseOutcome(std::string_view name, Outcome& outcome);

// The message as one line without tabs: line breaks and tabs become spaces.
std::string flattenMessage(std::string_view text);

}  // namespace cadbatch
