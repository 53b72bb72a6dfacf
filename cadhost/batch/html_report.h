// The batch's page for a person: one self-contained HTML file with a picture of each drawing
// beside its outcome, a summary whose outcome counts filter the table, and columns that sort.
// Its style and script are inside it and every link is relative, so it opens from the disk in
// any browser with no network and no server.
#pragma once

#include "cadhost/batch/batch_report.h"

#include <chrono>
#include <string>
#include <vector>

namespace cadbatch {

// What the page says of the batch as a whole.
struct HtmlBatch {
  std::string commandLine;  // as given, each argument shell-quoted where it needs it
  std::string options;      // what each export does ("select=all, explode, png")
  double seconds = 0;       // time taken so far
  bool finished = false;    // false: the batch still runs (the page says to reload it)
};

// What one row links to, as paths of the file system (absolute or relative to the working
// folder); an empty path, or one that names no file when the page is written, gets no link.
struct HtmlFiles {
  std::string drawing;
  std::string relative;  // the drawing's path below the PATH it was found in
  std::string obj;
  std::string mtl;
  std::string picture;
};

// The page's text. `page` is where it is written: the links are made relative to its folder, and
// only files that exist when it is written are linked (a picture not drawn yet has none).
std::string htmlReportText(const std::string& page, const HtmlBatch& batch,
                           const std::vector<DrawingResult>& results,
                           const std::vector<HtmlFiles>& files);

// A relative URL from the folder of `page` to `target`: each path segment percent-encoded
// (bytes other than letters, digits and -._~), so a name with spaces, quotes, '#', '?' or bytes
// that are not UTF-8 still names its file.
std::string relativeUrl(const std::string& page, const std::string& target);

// Text for an HTML element or a quoted attribute: & < > " ' written as entities, control
// characters and bytes that are not UTF-8 shown escaped as the terminal shows them.
std::string htmlText(const std::string& text);

// The page of a running batch, kept whole at every moment: each write replaces the file
// atomically. While the batch runs it is written at most every `interval`, so a batch of
// thousands of drawings does not spend its time rewriting the page.
class HtmlReportFile {
 public:
  using Clock = std::chrono::steady_clock;

  HtmlReportFile(std::string path, HtmlBatch batch, const std::vector<DrawingResult>& results,
                 std::vector<HtmlFiles> files, std::chrono::milliseconds interval);

  // Writes the first page (every drawing still to come); false with `problem` set when it
  // cannot be written.
  bool start(std::string& problem);
  // A drawing has its outcome: the page is rewritten when the last write is old enough.
  void changed();
  // The clock moved: a change not yet written is written when it is due.
  void tick();
  // The final page; false with `problem` set when it cannot be written.
  bool finish(std::string& problem);

 private:
  bool write(std::string& problem);

  std::string path_;
  HtmlBatch batch_;
  const std::vector<DrawingResult>& results_;
  std::vector<HtmlFiles> files_;
  std::chrono::milliseconds interval_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point written_{};
  bool pending_ = false;
  std::string problem_;  // the first failure of a write while the batch ran
};

// The small picture of a drawing for a page without --png: "PICTURES/a/house.png" for the
// drawing "a/house.dxf" below its PATH.
std::string thumbnailPathOf(const std::string& picturesFolder, const std::string& relative);

// The folder of the page's own pictures: "report-pictures" beside "report.html".
std::string picturesFolderOf(const std::string& page);

}  // namespace cadbatch
