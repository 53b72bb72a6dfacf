// What the host does with each drawing.
#include "cadhost/batch/job_script.h"

#include "cadhost/batch/html_report.h"
#include "cadhost/batch/worker_protocol.h"
#include "cadhost/product/product.h"
#include "platform/mosk/mtl_path.h"

#include <cstdint>
#include <cstdio>

namespace cadbatch {
namespace {

// Turns the choices of a batch into two texts: the key that records which options an OBJ was made
// with, and the request that gives one drawing to a worker. Both take the same fork: a script
// replaces the selections, explode, y-up, layer and colour choices, while the picture applies
// either way. An option that changes the output therefore has to reach both texts.
std::string hashOf(const std::vector<std::string>& lines) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const std::string& line : lines) {
    // The newline is hashed with its line, so moving a break changes the hash: "ab", "c" and "a",
    // "bc" differ.
    for (const char c : line + "\n") {
      // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
      // would flip the high bits too.
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
  }
  // Sixteen hex digits and the closing null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::vector<std::string> splitScriptLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts, while a final newline adds no empty line:
    // "a\n\nb" and "a\n\nb\n" both give "a", "", "b".
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string optionsKey(const ExportChoices& c) {
  std::string key;
  if (c.script) {
    // Hashed before fillIn puts paths in, so one script gives the same key for every drawing.
    key += "script=" + hashOf(*c.script) + "\n";
  } else {
    for (const std::string& selection : c.selections) key += "select=" + selection + "\n";
    key += std::string("explode=") + (c.explode ? "1" : "0") + "\n";
    key += std::string("y-up=") + (c.yUp ? "1" : "0") + "\n";
    // Only when asked for, so that the stamps of plain exports stay as they were.
    if (c.groupByLayer) key += "group-by-layer=1\n";
    if (c.colours) key += "colours=1\n";
  }
  if (c.png) key += "png=1\n";
  for (const std::string& hash : c.moduleHashes) key += "module=" + hash + "\n";
  return key;
}

std::string fillIn(const std::string& line, const BatchDrawing& drawing) {
  static const std::string kObj = "{obj}", kDrawing = "{drawing}";
  std::string filled;
  for (size_t at = 0; at < line.size();) {
    // Near the end of the line compare sees only what is left, so a cut-off "{ob" is unequal and
    // is copied as it stands.
    if (line.compare(at, kObj.size(), kObj) == 0) {
      filled += drawing.obj;
      at += kObj.size();
    } else if (line.compare(at, kDrawing.size(), kDrawing) == 0) {
      filled += drawing.path;
      at += kDrawing.size();
    } else {
      filled += line[at++];
    }
  }
  return filled;
}

std::string mtlPathOf(const std::string& obj) { return MtlPathOf(obj); }

std::string pngPathOf(const std::string& obj) {
  const size_t slash = obj.rfind('/');
  const size_t dot = obj.rfind('.');
  // A dot before the last slash belongs to a folder: "/out.v2/house" becomes "/out.v2/house.png".
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (extension ? obj.substr(0, dot) : obj) + ".png";
}

std::string jobRequest(const ExportChoices& c, const BatchDrawing& drawing) {
  JobRequest job;
  job.drawing = drawing.path;
  job.obj = drawing.obj;
  if (c.script) {
    job.scriptName = c.scriptPath;
    for (const std::string& line : *c.script) job.lines.push_back(fillIn(line, drawing));
  } else {
    job.explode = c.explode;
    // The structure is the host's OBJOUT around the module's export, answered as the export is.
    if (c.groupByLayer || c.colours)
      job.lines.push_back(std::string("OBJOUT") + (c.groupByLayer ? " LAYERS" : "") +
                          (c.colours ? " COLOURS" : ""));
    else
      job.lines.emplace_back(cadproduct::kExportCommand);
    // The answers come after the command, since they reply to its prompts in order.
    for (const std::string& answer : cadproduct::exportAnswers(c.selections, drawing.obj, c.yUp))
      job.lines.push_back(answer);
  }
  // The picture of the drawing, which the worker draws after what ran, whatever it found.
  if (c.png) job.png = pngPathOf(drawing.obj);
  if (!c.png && !c.thumbnails.empty())
    job.thumbnail = thumbnailPathOf(c.thumbnails, drawing.relative);
  return formatJobRequest(job);
}

}  // namespace cadbatch
