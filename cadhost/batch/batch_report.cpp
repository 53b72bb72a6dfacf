// What a batch says of its drawings.
#include "cadhost/batch/batch_report.h"

#include <array>
#include <cstdio>

namespace cadbatch {
namespace {

std::string plural(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string escapeField(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool isFailure(Outcome outcome, bool strict) {
  switch (outcome) {
    case Outcome::Exported:
    case Outcome::UpToDate:
      return false;
    case Outcome::NoMeshes:
      return strict;
    default:
      return true;
  }
}

std::string describeResult(const DrawingResult& r) {
  std::string text = r.drawing + ": ";
  switch (r.outcome) {
    case Outcome::Exported:
      text += "exported (" + plural(r.meshes, "mesh", "meshes") + ", " +
              plural(r.faces, "face", "faces") + ")";
      break;
    case Outcome::UpToDate:
      text += "up to date";
      break;
    case Outcome::NoMeshes:
      text += "no meshes";
      break;
    case Outcome::Failed:
      text += "failed";
      break;
    case Outcome::Timeout:
      text += "timed out";
      break;
    case Outcome::Crashed:
      text += "crashed";
      break;
    case Outcome::Cancelled:
      text += "cancelled";
      break;
  }
  if (!r.message.empty()) text += ": " + r.message;
  return text;
}

std::string summaryLine(const std::vector<DrawingResult>& results) {
  std::array<long long, 7> counts{};
  for (const DrawingResult& r : results) ++counts[static_cast<size_t>(r.outcome)];
  const std::pair<Outcome, const char*> order[] = {
      {Outcome::Exported, "exported"},       {Outcome::UpToDate, "up to date"},
      {Outcome::NoMeshes, "without meshes"}, {Outcome::Failed, "failed"},
      {Outcome::Timeout, "timed out"},       {Outcome::Crashed, "crashed"},
      {Outcome::Cancelled, "cancelled"},
  };
  std::string text = plural(static_cast<long long>(results.size()), "drawing", "drawings");
  const char* separator = ": ";
  for (const auto& [outcome, words] : order) {
    const long long count = counts[static_cast<size_t>(outcome)];
    if (count == 0) continue;
    text += separator + std::to_string(count) + " " + words;
    separator = ", ";
  }
  return text;
}

std::string reportText(const std::vector<DrawingResult>& results) {
  std::string text = "drawing\toutcome\tmeshes\tfaces\twarnings\tseconds\tmessage\n";
  for (const DrawingResult& r : results) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
    text += escapeField(r.drawing) + "\t" + std::string(outcomeName(r.outcome)) + "\t" +
            std::to_string(r.meshes) + "\t" + std::to_string(r.faces) + "\t" +
            std::to_string(r.warnings) + "\t" + seconds + "\t" + escapeField(r.message) + "\n";
  }
  return text;
}

}  // namespace cadbatch
