// What a batch says of its drawings.
#include "cadhost/batch/batch_report.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace cadbatch {
namespace {

// Turns drawing results into the lines a batch prints and the tab-separated report it keeps on
// disk. reportRow makes both the rows appended while the batch runs and those of reportText, so
// the two have the same form. A ReportFile needs start first, then append for each result, then
// finish: start writes the header and opens the file for appending, append keeps its first failure
// instead of returning it, and finish puts the complete text in place of the rows. Whole-file
// writes go through replaceFile, and it shares writeAll with append.
std::string plural(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Doubling the backslash lets a reader undo the escapes without doubt: a real tab becomes \t,
// while a backslash followed by the letter t becomes \\t.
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
    // An outcome not named above counts as a failure, so a newly added one does too until it is
    // listed here.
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
  // The enum's value is the index, so the seven outcomes must keep the values 0 to 6.
  std::array<long long, 7> counts{};
  for (const DrawingResult& r : results) ++counts[static_cast<size_t>(r.outcome)];
  const std::pair<Outcome, const char*> order[] = {
      {Outcome::Exported, "exported"},       {Outcome::UpToDate, "up to date"},
      {Outcome::NoMeshes, "without meshes"}, {Outcome::Failed, "failed"},
      {Outcome::Timeout, "timed out"},       {Outcome::Crashed, "crashed"},
      {Outcome::Cancelled, "cancelled"},
  };
  std::string text = plural(static_cast<long long>(results.size()), "drawing", "drawings");
  // Only the first count follows a colon; an empty batch therefore reads "0 drawings" and nothing
  // more.
  const char* separator = ": ";
  for (const auto& [outcome, words] : order) {
    const long long count = counts[static_cast<size_t>(outcome)];
    if (count == 0) continue;
    text += separator + std::to_string(count) + " " + words;
    separator = ", ";
  }
  return text;
}

std::string reportHeader() {
  return "drawing\toutcome\tmeshes\tfaces\twarnings\tseconds\tmessage\n";
}

std::string reportRow(const DrawingResult& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  return escapeField(r.drawing) + "\t" + std::string(outcomeName(r.outcome)) + "\t" +
         std::to_string(r.meshes) + "\t" + std::to_string(r.faces) + "\t" +
         std::to_string(r.warnings) + "\t" + seconds + "\t" + escapeField(r.message) + "\n";
}

std::string reportText(const std::vector<DrawingResult>& results) {
  std::string text = reportHeader();
  for (const DrawingResult& r : results) text += reportRow(r);
  return text;
}

namespace {

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from `done`; a signal that comes
    // before any byte is written just repeats the call.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& text, std::string& problem) {
  // Lying in the same folder keeps both names on one filesystem, which rename needs to swap the
  // file in one step.
  const std::string temporary = path + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    problem = "cannot write '" + temporary + "': " + std::strerror(errno);
    return false;
  }
  const bool written = writeAll(fd, text);
  // Saved now because close may overwrite errno before the message is built.
  const int writeError = errno;
  // close stands first so that the descriptor is released after a failed write too; its own
  // failure counts, as it can report a write error that came late.
  if (::close(fd) != 0 || !written) {
    problem = "cannot write '" + temporary + "': " + std::strerror(written ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    problem = "cannot write '" + path + "': " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReportFile::start(const std::string& path, std::string& problem) {
  path_ = path;
  if (!replaceFile(path, reportHeader(), problem)) return false;
  // Opened only after the rename: a descriptor taken earlier would still refer to the file that
  // was replaced.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) {
    problem = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

void ReportFile::append(const DrawingResult& result) {
  // Nothing more is appended after a failure, so problem_ keeps the first cause.
  if (fd_ < 0 || !problem_.empty()) return;
  // One write a row: a reader sees whole lines, and a killed batch leaves no part of one.
  if (!writeAll(fd_, reportRow(result)))
    problem_ = "cannot write '" + path_ + "': " + std::strerror(errno);
}

bool ReportFile::finish(const std::string& text, std::string& problem) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // The whole report replaces the rows, so a row that could not be appended is lost only when
  // this fails too.
  if (replaceFile(path_, text, problem)) return true;
  // The failure met while appending came first, so it is reported in place of the one just met.
  if (!problem_.empty()) problem = problem_;
  return false;
}

}  // namespace cadbatch
