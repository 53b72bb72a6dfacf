// What cadbatch and its host workers say to each other.
#include "cadhost/batch/worker_protocol.h"

#include <array>
#include <charconv>
#include <utility>

namespace cadbatch {
namespace {

// Turns jobs and results into tab-separated text and back, so that two processes can talk over
// plain streams. A request is built whole by formatJobRequest and taken in again line by line
// through readJobRequestLine, which gathers the fields in one JobRequest until "run". Answers go
// the other way as single lines, which parseWorkerLine tells apart by their first word. This table
// serves both directions of the outcome names, and nothing here keeps state between calls.
constexpr std::array<std::pair<Outcome, std::string_view>, 7> kNames{{
    {Outcome::Exported, "exported"},
    {Outcome::NoMeshes, "no-meshes"},
    {Outcome::UpToDate, "up-to-date"},
    {Outcome::Failed, "failed"},
    {Outcome::Timeout, "timeout"},
    {Outcome::Crashed, "crashed"},
    {Outcome::Cancelled, "cancelled"},
}};

// The tab belongs to each prefix, so a bare "done" matches none of them and parses as Unknown.
constexpr std::string_view kDone = "done\t";
constexpr std::string_view kFatal = "fatal\t";
constexpr std::string_view kRead = "read\t";
constexpr std::string_view kWrote = "wrote\t";

// The fields of a line separated by tabs.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Text that is no number, or one too large for long long, leaves 0; digits before other characters
// count, so "12x" gives 12.
long long numberOf(std::string_view field) {
  long long value = 0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  return value;
}

}  // namespace

std::string_view outcomeName(Outcome outcome) {
  for (const auto& [value, name] : kNames)
    if (value == outcome) return name;
  return "failed";
}

// An unknown name leaves `outcome` as it was.
bool parseOutcome(std::string_view name, Outcome& outcome) {
  for (const auto& [value, text] : kNames) {
    if (text == name) {
      outcome = value;
      return true;
    }
  }
  return false;
}

// Each character is replaced singly, so "a\r\nb" gets two spaces; spaces at the end are dropped,
// and "a\r\n" becomes "a".
std::string flattenMessage(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (const char c : text) flat.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
  while (!flat.empty() && flat.back() == ' ') flat.pop_back();
  return flat;
}

std::string formatJobRequest(const JobRequest& job) {
  std::string request = "drawing\t" + job.drawing + "\nobj\t" + job.obj + "\n";
  if (!job.scriptName.empty()) request += "script\t" + job.scriptName + "\n";
  if (job.explode) request += "explode\n";
  for (const std::string& line : job.lines) request += "line\t" + line + "\n";
  if (!job.png.empty()) request += "png\t" + job.png + "\n";
  if (!job.thumbnail.empty()) request += "thumbnail\t" + job.thumbnail + "\n";
  return request + "run\n";
}

// Fields add to what `job` already holds, so each request needs a fresh JobRequest, or the script
// lines of the last one would stay.
bool readJobRequestLine(std::string_view line, JobRequest& job) {
  // Only the first tab separates, so a script line keeps its own tabs.
  const size_t tab = line.find('\t');
  const std::string_view key = line.substr(0, tab);
  const std::string_view value =
      tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
  if (key == "run") return true;
  if (key == "drawing") job.drawing = value;
  if (key == "obj") job.obj = value;
  if (key == "explode") job.explode = true;
  if (key == "png") job.png = value;
  if (key == "thumbnail") job.thumbnail = value;
  if (key == "script") job.scriptName = value;
  if (key == "line") job.lines.emplace_back(value);
  // Unknown keys also end here and are passed over.
  return false;
}

std::string formatReady() { return "ready"; }

std::string formatFatal(std::string_view why) { return std::string(kFatal) + flattenMessage(why); }

std::string formatRead(const FileIdentity& drawing) {
  return std::string(kRead) + describeIdentity(drawing);
}

std::string formatWrote(const FileIdentity& obj) {
  return std::string(kWrote) + describeIdentity(obj);
}

std::string formatDone(const JobResult& r) {
  // Flattening keeps a tab in the message from shifting the memory flag out of the sixth field.
  return std::string(kDone) + std::string(outcomeName(r.outcome)) + "\t" +
         std::to_string(r.meshes) + "\t" + std::to_string(r.faces) + "\t" +
         std::to_string(r.warnings) + "\t" + flattenMessage(r.message) + "\t" +
         (r.outOfMemory ? "1" : "0");
}

WorkerLine parseWorkerLine(std::string_view line) {
  WorkerLine said;
  if (line == "ready") {
    said.kind = WorkerLine::Kind::Ready;
  } else if (line.starts_with(kFatal)) {
    said.kind = WorkerLine::Kind::Fatal;
    said.fatal = line.substr(kFatal.size());
  } else if (line.starts_with(kRead)) {
    said.kind = WorkerLine::Kind::Read;
    said.identity = parseIdentity(std::string(line.substr(kRead.size())));
  } else if (line.starts_with(kWrote)) {
    said.kind = WorkerLine::Kind::Wrote;
    said.identity = parseIdentity(std::string(line.substr(kWrote.size())));
  } else if (line.starts_with(kDone)) {
    said.kind = WorkerLine::Kind::Done;
    const std::vector<std::string_view> fields = splitFields(line.substr(kDone.size()));
    JobResult& r = said.result;
    // fields[0] exists even when nothing follows "done\t"; an unknown outcome counts as a failure.
    if (!parseOutcome(fields[0], r.outcome)) r.outcome = Outcome::Failed;
    // Fields missing at the end keep the defaults of JobResult.
    if (fields.size() > 1) r.meshes = numberOf(fields[1]);
    if (fields.size() > 2) r.faces = numberOf(fields[2]);
    if (fields.size() > 3) r.warnings = numberOf(fields[3]);
    if (fields.size() > 4) r.message = fields[4];
    if (fields.size() > 5) r.outOfMemory = fields[5] == "1";
  }
  return said;
}

}  // namespace cadbatch
