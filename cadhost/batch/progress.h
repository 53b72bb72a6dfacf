// What cadbatch shows while it runs. On a terminal: one status line, redrawn in place, with the
// drawings done of the total, the failures so far, faces a second, the time taken and an
// estimate of the rest; lines of failures appear above it. Elsewhere: one line per drawing as it
// finishes. Quiet: failures only. On a terminal the control characters of names and messages are
// shown escaped ("\x1b"), so that a name cannot move the cursor or hide a line.
#pragma once

#include "cadhost/batch/batch_report.h"
#include "cadhost/batch/html_report.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace cadbatch {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  Progress(FILE* out, bool terminal, bool quiet, bool strict, size_t total, long long totalBytes);

  // Where each drawing's row goes as it has its outcome (none: no report).
  void setReport(ReportFile* report) { report_ = report; }
  // The page that is rewritten as drawings finish (none: no page).
  void setPage(HtmlReportFile* page) { page_ = page; }
  // A drawing has its outcome; `bytes` is the drawing's size, `ran` whether a host ran it (an
  // up-to-date drawing costs nothing, so it does not count for the estimate).
  void finished(const DrawingResult& result, long long bytes, bool ran);
  // Redraws the status line (the clock moved).
  void tick();
  // Prints a line of its own (above the status line on a terminal).
  void note(const std::string& line);
  // Clears the status line for good.
  void end();

  // `failed` counts the failures but the cancelled drawings, which have a count of their own: a
  // drawing stopped by Ctrl-C says nothing about the drawing.
  static std::string statusText(size_t done, size_t total, size_t failed, size_t cancelled,
                                double facesPerSecond, double elapsed, double remaining);
  static std::string clockText(double seconds);

 private:
  void draw();
  void clearLine();

  FILE* out_;
  bool terminal_;  // the status line is drawn
  bool escaped_;   // on a terminal, quiet or not: the lines show control characters escaped
  bool quiet_;
  bool strict_;
  size_t total_;
  size_t done_ = 0;
  size_t failed_ = 0;
  size_t cancelled_ = 0;
  ReportFile* report_ = nullptr;
  HtmlReportFile* page_ = nullptr;
  long long faces_ = 0;
  long long bytesRun_ = 0;
  long long bytesLeft_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point firstRun_{};
  bool shown_ = false;
};

}  // namespace cadbatch
