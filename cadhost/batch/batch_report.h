// What a batch says of its drawings: one line per drawing, the summary line, the TSV report.
#pragma once

#include "cadhost/batch/worker_protocol.h"

#include <string>
#include <vector>

namespace cadbatch {

struct DrawingResult {
  std::string drawing;
  Outcome outcome = Outcome::Cancelled;
  long long meshes = 0;
  long long faces = 0;
  long long warnings = 0;
  double seconds = 0;
  std::string message;  // the failure, or the first reader warning
  bool done = false;    // has an outcome (false: not started when the batch stopped)
};

// A failure of the batch: failed, timed out, crashed, cancelled; without meshes under --strict.
bool isFailure(Outcome outcome, bool strict);

// "plans/a.dxf: exported (7 meshes, 4123 faces)", "plans/b.dxf: failed: ...".
std::string describeResult(const DrawingResult& result);

// "1000 drawings: 962 exported, 21 up to date, 9 without meshes, 8 failed"; counts of none are
// left out.
std::string summaryLine(const std::vector<DrawingResult>& results);

// The TSV text: the header line and one row a drawing. A field's backslashes, tabs and line
// breaks are written \\, \t, \n and \r, so that every row is one line of seven fields.
std::string reportText(const std::vector<DrawingResult>& results);
std::string reportHeader();
std::string reportRow(const DrawingResult& result);

// The report while the batch runs: the header at once, then each drawing's row as it has its
// outcome, appended by one write of the whole line, so that a batch killed outright leaves the
// rows of what it finished; at the end the whole report in the batch's order replaces it. Each
// write of the file as a whole goes to a temporary beside it, renamed when complete.
class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  // Replaces `path` with the header line; false with `problem` set when it cannot be written.
  bool start(const std::string& path, std::string& problem);
  // Appends the row; a failure is kept for finish().
  void append(const DrawingResult& result);
  // Replaces the file with `text`; false with `problem` set when it cannot.
  bool finish(const std::string& text, std::string& problem);

 private:
  std::string path_;
  int fd_ = -1;
  std::string problem_;
};

// Writes `text` to a temporary beside `path` and renames it over `path`.
bool replaceFile(const std::string& path, const std::string& text, std::string& problem);

}  // namespace cadbatch
