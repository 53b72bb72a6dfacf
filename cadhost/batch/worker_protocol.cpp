// What cadbatch and its host workers say to each other.
#include "cadhost/batch/worker_protocol.h"

#include <array>
#include <utility>

namespace cadbatch {
namespace {

constexpr std::array<std::pair<Outcome, std::string_view>, 7> kNames{{
    {Outcome::Exported, "exported"},
    {Outcome::NoMeshes, "no-meshes"},
    {Outcome::UpToDate, "up-to-date"},
    {Outcome::Failed, "failed"},
    {Outcome::Timeout, "timeout"},
    {Outcome::Crashed, "crashed"},
    {Outcome::Cancelled, "cancelled"},
}};

}  // namespace

std::string_view outcomeName(Outcome outcome) {
  for (const auto& [value, name] : kNames)
    if (value == outcome) return name;
  return "failed";
}

bool parseOutcome(std::string_view name, Outcome& outcome) {
  for (const auto& [value, text] : kNames) {
    if (text == name) {
      outcome = value;
      return true;
    }
  }
  return false;
}

std::string flattenMessage(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (const char c : text) flat.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
  while (!flat.empty() && flat.back() == ' ') flat.pop_back();
  return flat;
}

}  // namespace cadbatch
