// What cadbatch shows while it runs.
#include "cadhost/batch/progress.h"

#include "platform/text/terminal_text.h"

#include <cmath>

#include <sys/ioctl.h>
#include <unistd.h>

namespace cadbatch {

// Counts the outcomes of a batch and prints its progress. Each finished drawing goes to the report
// and the page where these are set, then into the counters, and last to the output as a line of
// its own, a redrawn status line or both. The status line has no newline, so a note first wipes it
// and then draws it again; shown_ remembers whether there is one to wipe.
Progress::Progress(FILE* out, bool terminal, bool quiet, bool strict, size_t total,
                   long long totalBytes)
    : out_(out),
      terminal_(terminal && !quiet),
      escaped_(terminal),
      quiet_(quiet),
      strict_(strict),
      total_(total),
      bytesLeft_(totalBytes) {}

std::string Progress::clockText(double seconds) {
  // Rounded before it is split, so 59.6 s reads "1:00" and not "0:60"; 3725 s reads "1:02:05".
  const long long whole = std::llround(std::max(0.0, seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string Progress::statusText(size_t done, size_t total, size_t failed, size_t cancelled,
                                 double facesPerSecond, double elapsed, double remaining) {
  char rate[32];
  if (facesPerSecond >= 1e6) {
    std::snprintf(rate, sizeof rate, "%.1fM", facesPerSecond / 1e6);
  } else if (facesPerSecond >= 1e3) {
    std::snprintf(rate, sizeof rate, "%.1fk", facesPerSecond / 1e3);
  } else {
    std::snprintf(rate, sizeof rate, "%.0f", facesPerSecond);
  }
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " drawings, " +
                     std::to_string(failed) + " failed, " +
                     (cancelled > 0 ? std::to_string(cancelled) + " cancelled, " : "") + rate +
                     " faces/s, " + clockText(elapsed) + " elapsed";
  // A negative remaining means that there is no estimate yet.
  if (remaining >= 0 && done < total) text += ", about " + clockText(remaining) + " left";
  return text;
}

void Progress::finished(const DrawingResult& result, long long bytes, bool ran) {
  ++done_;
  if (report_) report_->append(result);
  if (page_) page_->changed();
  const bool failure = isFailure(result.outcome, strict_);
  // Tested before failure, so a cancelled drawing is not counted as failed even where isFailure
  // says it is one.
  if (result.outcome == Outcome::Cancelled) {
    ++cancelled_;
  } else if (failure) {
    ++failed_;
  }
  faces_ += result.outcome == Outcome::Exported ? result.faces : 0;
  // Drawings that did not run leave the remaining bytes too, but add nothing to bytesRun_.
  bytesLeft_ -= bytes;
  if (ran) {
    if (bytesRun_ == 0) firstRun_ = Clock::now();
    bytesRun_ += bytes;
  }
  // A drawing the interrupted batch never started has no line of its own: the summary counts it.
  const bool notStarted = !ran && result.outcome == Outcome::Cancelled;
  // Failures are printed even when quiet; other outcomes only when not quiet and no status line
  // stands in for them.
  if (!notStarted && (failure || (!quiet_ && !terminal_))) note(describeResult(result));
  if (terminal_) draw();
}

void Progress::tick() {
  if (page_) page_->tick();
  if (terminal_) draw();
}

void Progress::note(const std::string& line) {
  if (terminal_) clearLine();
  // A name's control characters must not move the cursor or clear lines of a terminal.
  std::fprintf(out_, "%s\n", (escaped_ ? EscapeControlCharacters(line) : line).c_str());
  if (terminal_) draw();
  // Flushed for files and pipes too, so that a reader sees each line as it comes.
  std::fflush(out_);
}

void Progress::end() {
  if (terminal_) clearLine();
  std::fflush(out_);
}

void Progress::clearLine() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  shown_ = false;
}

void Progress::draw() {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  double remaining = -1;
  // Until a drawing with bytes has run there is nothing to divide by, and remaining stays -1,
  // which statusText leaves out.
  if (bytesRun_ > 0) {
    const double running = std::chrono::duration<double>(Clock::now() - firstRun_).count();
    remaining = running / static_cast<double>(bytesRun_) * static_cast<double>(bytesLeft_);
  }
  std::string text =
      statusText(done_, total_, failed_, cancelled_,
                 elapsed > 0 ? static_cast<double>(faces_) / elapsed : 0, elapsed, remaining);
  winsize size{};
  // Where the width cannot be read the text keeps its length; at 80 columns, 80 or more characters
  // are cut to 79.
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
    text.resize(size.ws_col - 1);  // a wrapped line could not be redrawn in place
  // The erase after the text removes the tail of a longer line drawn before.
  std::fprintf(out_, "\r%s\x1b[K", text.c_str());
  // Without a newline the text could otherwise stay in the stream's buffer.
  std::fflush(out_);
  shown_ = true;
}

}  // namespace cadbatch
