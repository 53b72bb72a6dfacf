// The batch's page for a person.
#include "cadhost/batch/html_report.h"

#include "cadhost/batch/job_script.h"
#include "cadhost/batch/progress.h"
#include "platform/files/replace_file.h"
#include "platform/text/terminal_text.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace cadbatch {
namespace {

// The rows a person looks for first: what went wrong.
bool wentWrong(Outcome outcome) {
  // Cancelled is not among them, though isFailure counts it: such rows stay with the rest, in the
  // batch's order.
  return outcome == Outcome::Failed || outcome == Outcome::Timeout || outcome == Outcome::Crashed;
}

bool isFile(const std::string& path) {
  // An empty path gives false, so a file that was not set is treated like one that does not exist.
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string number(long long value) { return std::to_string(value); }

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

std::string plural(long long count, const char* one, const char* many) {
  return number(count) + " " + (count == 1 ? one : many);
}

// The outcome as the page shows it, and the name its filter and style use.
struct OutcomeWords {
  const char* shown;
  // Used as the data-outcome value, as the key of the counts and, after "o-", as the class. A
  // changed name must also change in the selectors of kStyle and in kOrder, or the row loses its
  // colour and its filter button.
  const char* name;
};

OutcomeWords wordsOf(const DrawingResult& r) {
  // Tested before the outcome: a result that is not done still holds the default, Cancelled, and
  // would be shown as cancelled while it is only waiting.
  if (!r.done) return {"waiting", "waiting"};
  switch (r.outcome) {
    case Outcome::Exported:
      return {"exported", "exported"};
    case Outcome::NoMeshes:
      return {"no meshes", "no-meshes"};
    case Outcome::UpToDate:
      return {"up to date", "up-to-date"};
    case Outcome::Failed:
      return {"failed", "failed"};
    case Outcome::Timeout:
      return {"timed out", "timeout"};
    case Outcome::Crashed:
      return {"crashed", "crashed"};
    case Outcome::Cancelled:
      return {"cancelled", "cancelled"};
  }
  return {"failed", "failed"};
}

constexpr char kStyle[] = R"(
:root { color-scheme: light dark; --bad: #c62828; --good: #2e7d32; --dim: #757575; --rule: #8884; }
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.2em; }
h1 { font-size: 1.4em; margin: 0 0 .3em; }
.state { margin: 0 0 .6em; color: var(--dim); }
.counts button { font: inherit; margin: 0 .3em .3em 0; padding: .2em .7em; border: 1px solid var(--rule);
  border-radius: 1em; background: none; color: inherit; cursor: pointer; }
.counts button[aria-pressed="true"] { background: #1565c0; border-color: #1565c0; color: #fff; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: .1em 1em; margin: .6em 0 1em; }
dt { color: var(--dim); } dd { margin: 0; }
code { white-space: pre-wrap; word-break: break-all; }
[hidden] { display: none !important; }
.r { display: grid; grid-template-columns: 172px minmax(10em, 1.2fr) 7.5em repeat(4, 6.5em) minmax(12em, 2fr) 9em; }
.r > span { border-bottom: 1px solid var(--rule); padding: .3em .5em; overflow-wrap: anywhere; }
/* Rows out of sight are neither laid out nor painted: a page of ten thousand opens at once. */
.b .r { content-visibility: auto; contain-intrinsic-size: auto 131px; }
.h span { font-weight: 600; white-space: nowrap; }
.h span[data-key] { cursor: pointer; user-select: none; }
.h span[aria-sort="ascending"]::after { content: " \25B2"; } .h span[aria-sort="descending"]::after { content: " \25BC"; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
.pic img { display: block; width: 160px; height: 120px; object-fit: contain; border: 1px solid var(--rule); }
.pic i { display: block; width: 160px; height: 120px; line-height: 120px; text-align: center;
  font-style: normal; color: var(--dim); border: 1px dashed var(--rule); }
.msg { white-space: pre-wrap; }
.files a { margin-right: .5em; }
.o-failed .outcome, .o-timeout .outcome, .o-crashed .outcome { color: var(--bad); font-weight: 600; }
.o-exported .outcome { color: var(--good); }
.o-waiting .outcome, .o-cancelled .outcome { color: var(--dim); }
)";

// Pictures loaded as their rows come near the window, sorting by a column (a second click turns
// the order round; ties keep the batch's order) and filtering by an outcome; nothing else, so the
// page stays quick with thousands of rows.
constexpr char kScript[] = R"(
(function () {
  var body = document.querySelector('#drawings .b');
  var rows = Array.prototype.slice.call(body.children);
  var heads = document.querySelectorAll('#drawings .h span[data-key]');
  var sortedBy = null, direction = 1;
  function value(row, column, numeric) {
    var cell = row.children[column], v = cell.getAttribute('data-v');
    if (v === null) v = cell.textContent;
    return numeric ? parseFloat(v) : v;
  }
  Array.prototype.forEach.call(heads, function (head) {
    head.addEventListener('click', function () {
      var column = Array.prototype.indexOf.call(head.parentNode.children, head);
      var numeric = head.getAttribute('data-key') === 'number';
      direction = sortedBy === head ? -direction : 1;
      sortedBy = head;
      rows.sort(function (a, b) {
        var x = value(a, column, numeric), y = value(b, column, numeric);
        var order = numeric ? x - y : (x < y ? -1 : x > y ? 1 : 0);
        if (!order) return a.getAttribute('data-i') - b.getAttribute('data-i');
        return order * direction;
      });
      var fragment = document.createDocumentFragment();
      rows.forEach(function (row) { fragment.appendChild(row); });
      body.appendChild(fragment);
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
      head.setAttribute('aria-sort', direction > 0 ? 'ascending' : 'descending');
    });
  });
  var pictures = document.querySelectorAll('img[data-src]');
  function show(picture) { picture.src = picture.getAttribute('data-src'); picture.removeAttribute('data-src'); }
  if ('IntersectionObserver' in window) {
    var near = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (entry.isIntersecting) { show(entry.target); near.unobserve(entry.target); }
      });
    }, { rootMargin: '800px 0px' });
    Array.prototype.forEach.call(pictures, function (picture) { near.observe(picture); });
  } else {
    Array.prototype.forEach.call(pictures, show);
  }
  var buttons = document.querySelectorAll('.counts button');
  Array.prototype.forEach.call(buttons, function (button) {
    button.addEventListener('click', function () {
      var outcome = button.getAttribute('data-outcome');
      Array.prototype.forEach.call(buttons, function (b) { b.setAttribute('aria-pressed', String(b === button)); });
      rows.forEach(function (row) { row.hidden = outcome !== '' && row.getAttribute('data-outcome') !== outcome; });
    });
  });
})();
)";

// A link is written only for a file that exists at this moment, so a page made during the run
// gains its OBJ links as later versions are written. `words` goes in unescaped and must be plain
// fixed text.
std::string link(const std::string& page, const std::string& target, const char* words) {
  if (!isFile(target)) return "";
  return "<a href=\"" + htmlText(relativeUrl(page, target)) + "\">" + words + "</a>";
}

// The pictures of the rows a page opens with are loaded with it; the others wait until their row
// comes near the window.
constexpr size_t kPicturesLoadedAtOnce = 40;

std::string pictureCell(const std::string& page, const HtmlFiles& files, bool atOnce) {
  if (!isFile(files.picture)) return "<span role=\"cell\" class=\"pic\"><i>no picture</i></span>";
  const std::string url = htmlText(relativeUrl(page, files.picture));
  // The script gives a later picture its src when its row comes near the window: a browser asked
  // to load ten thousand pictures at once takes seconds before it shows the page.
  return "<span role=\"cell\" class=\"pic\"><a href=\"" + url + "\"><img " +
         (atOnce ? "src" : "data-src") + "=\"" + url +
         "\" alt=\"\" width=\"160\" height=\"120\"></a></span>";
}

// Builds one row of nine cells. The script finds a cell by its position under the clicked heading,
// so the order here has to follow the headings. data-i holds the index in the batch, by which the
// script settles ties.
std::string row(const std::string& page, size_t index, const DrawingResult& r,
                const HtmlFiles& files, bool pictureAtOnce) {
  const OutcomeWords words = wordsOf(r);
  // Sorting by outcome puts what went wrong first, as the page opens.
  const char* rank = r.done && wentWrong(r.outcome) ? "0" : "1";
  std::string text = "<div class=\"r o-" + std::string(words.name) +
                     "\" role=\"row\" data-outcome=\"" + words.name + "\" data-i=\"" +
                     number(static_cast<long long>(index)) + "\">";
  text += pictureCell(page, files, pictureAtOnce);
  const std::string cell = "<span role=\"cell\"", numberCell = cell + " class=\"n\">";
  // The name falls back on the drawing's path when there is no relative one, as for a result that
  // has no entry in the list of files.
  text += cell + ">" + htmlText(files.relative.empty() ? r.drawing : files.relative) + "</span>";
  // The script sorts by data-v where a cell has one. A failed drawing gets "0failed" and an
  // exported one "1exported", so an ascending sort by text puts the failures on top, whatever
  // their names.
  text +=
      cell + " class=\"outcome\" data-v=\"" + rank + words.name + "\">" + words.shown + "</span>";
  text += numberCell + number(r.meshes) + "</span>";
  text += numberCell + number(r.faces) + "</span>";
  text += numberCell + number(r.warnings) + "</span>";
  text += numberCell + secondsText(r.seconds) + "</span>";
  text += cell + " class=\"msg\">" + htmlText(r.message) + "</span>";
  text += cell + " class=\"files\">" + link(page, files.drawing, "drawing") +
          link(page, files.obj, "OBJ") + link(page, files.mtl, "MTL") + "</span>";
  return text + "</div>\n";
}

// Splits a path into its segments, dropping empty ones and ".".
std::vector<std::string> segmentsOf(const fs::path& path) {
  // Dropping the root loses nothing here, since relativeUrl passes absolute paths; the empty part
  // that a final slash leaves would otherwise count as a segment.
  std::vector<std::string> segments;
  for (const fs::path& part : path) {
    const std::string text = part.string();
    if (text.empty() || text == "." || text == "/") continue;
    segments.push_back(text);
  }
  return segments;
}

fs::path absoluteOf(const std::string& path) {
  // The error_code form keeps a failure from throwing. lexically_normal then resolves ".." by the
  // text alone and does not look up links on the disk.
  std::error_code ignored;
  return fs::absolute(path, ignored).lexically_normal();
}

}  // namespace

std::string htmlText(const std::string& text) {
  // Control characters are dealt with before the HTML escapes, so that whatever this call puts in
  // is escaped as well.
  const std::string shown = EscapeControlCharacters(text);
  std::string out;
  out.reserve(shown.size());
  for (const char c : shown) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Both kinds of quote are escaped too, so the result also fits inside an attribute value,
      // where link and pictureCell put it.
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Works out the way from the page's folder to the target, so that page and files can be moved
// together. From "/w/out/report.html" to "/w/plans/a b.dxf" the paths share one segment, "w"; one
// "../" leaves "out", and the result is "../plans/a%20b.dxf".
std::string relativeUrl(const std::string& page, const std::string& target) {
  const fs::path from = absoluteOf(page).parent_path();
  const fs::path to = absoluteOf(target);
  const std::vector<std::string> a = segmentsOf(from), b = segmentsOf(to);
  size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  std::string url;
  for (size_t i = common; i < a.size(); ++i) url += "../";
  for (size_t i = common; i < b.size(); ++i) {
    if (i > common) url += '/';
    for (const char c : b[i]) {
      // The cast matters for bytes above 127: as a negative char, the byte C3 would be widened to
      // FFFFFFC3 and no longer fit. Unsigned, it gives "%C3", which with its terminator fills the
      // four characters of the buffer.
      const auto byte = static_cast<unsigned char>(c);
      if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
          (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
        url.push_back(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        url += escaped;
      }
    }
  }
  // A colon is encoded too, so a first segment never reads as a scheme ("c:x.png").
  return url.empty() ? "." : url;
}

std::string htmlReportText(const std::string& page, const HtmlBatch& batch,
                           const std::vector<DrawingResult>& results,
                           const std::vector<HtmlFiles>& files) {
  // Keyed by the name from wordsOf and not by the outcome, so that drawings still waiting are
  // counted apart from cancelled ones.
  std::map<std::string, std::pair<long long, std::string>> counts;  // name -> count, words
  long long faces = 0;
  for (const DrawingResult& r : results) {
    const OutcomeWords words = wordsOf(r);
    auto& [count, shown] = counts[words.name];
    ++count;
    shown = words.shown;
    faces += r.faces;
  }
  const long long drawings = static_cast<long long>(results.size());

  std::string text =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>cadbatch: " +
      plural(drawings, "drawing", "drawings") + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n<header>\n<h1>cadbatch: " +
      plural(drawings, "drawing", "drawings") + "</h1>\n<p class=\"state\">" +
      (batch.finished ? "Finished in " + Progress::clockText(batch.seconds)
                      : "Running for " + Progress::clockText(batch.seconds) +
                            "; reload the page to see more") +
      "</p>\n<p class=\"counts\"><button type=\"button\" data-outcome=\"\" "
      "aria-pressed=\"true\">all " +
      number(drawings) + "</button>";
  // The outcomes in the order the summary line gives them.
  static constexpr std::array<const char*, 8> kOrder = {"failed",    "timeout",  "crashed",
                                                        "cancelled", "exported", "up-to-date",
                                                        "no-meshes", "waiting"};
  // An outcome that no drawing has gets no button. A name that wordsOf returns but the list lacks
  // would be counted and never shown, so the two must be kept in step.
  for (const char* name : kOrder) {
    const auto found = counts.find(name);
    if (found == counts.end()) continue;
    text += "<button type=\"button\" class=\"o-" + std::string(name) + "\" data-outcome=\"" + name +
            "\" aria-pressed=\"false\">" + number(found->second.first) + " " +
            found->second.second + "</button>";
  }
  // The options and the command line may hold any characters and are escaped; the other values are
  // numbers and times formatted by the program.
  text += "</p>\n<dl>\n<dt>Faces</dt><dd>" + number(faces) + "</dd>\n<dt>Time</dt><dd>" +
          Progress::clockText(batch.seconds) + "</dd>\n<dt>Options</dt><dd>" +
          htmlText(batch.options) + "</dd>\n<dt>Command line</dt><dd><code>" +
          htmlText(batch.commandLine) + "</code></dd>\n</dl>\n</header>\n";
  // A grid of rows rather than a table: rows out of sight can then be left out of the layout.
  text +=
      "<div id=\"drawings\" role=\"table\">\n<div class=\"r h\" role=\"row\">"
      "<span role=\"columnheader\">Picture</span>"
      "<span role=\"columnheader\" data-key=\"text\">Drawing</span>"
      "<span role=\"columnheader\" data-key=\"text\">Outcome</span>"
      "<span role=\"columnheader\" data-key=\"number\" class=\"n\">Meshes</span>"
      "<span role=\"columnheader\" data-key=\"number\" class=\"n\">Faces</span>"
      "<span role=\"columnheader\" data-key=\"number\" class=\"n\">Warnings</span>"
      "<span role=\"columnheader\" data-key=\"number\" class=\"n\">Seconds</span>"
      "<span role=\"columnheader\" data-key=\"text\">Message</span>"
      "<span role=\"columnheader\">Files</span></div>\n<div class=\"b\" role=\"rowgroup\">\n";
  // What went wrong first, then the rest, each in the batch's order.
  size_t shown = 0;
  // Two passes over the results, each taking the rows that the other leaves out, so a drawing
  // appears once and no sorted copy is needed.
  for (const bool wrongFirst : {true, false}) {
    for (size_t i = 0; i < results.size(); ++i) {
      const DrawingResult& r = results[i];
      if ((r.done && wentWrong(r.outcome)) != wrongFirst) continue;
      // The batch index i is passed on, not the place on the page, because ties in a sort fall
      // back on it. When `files` is shorter than `results`, the row has neither picture nor links.
      text += row(page, i, r, i < files.size() ? files[i] : HtmlFiles{},
                  shown++ < kPicturesLoadedAtOnce);
    }
  }
  // The script comes last because it looks up the rows, headings and buttons as soon as it runs,
  // and they must exist by then.
  text += "</div>\n</div>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return text;
}

// An entry of `files` belongs to the result with the same index, so both lists must be in the same
// order.
HtmlReportFile::HtmlReportFile(std::string path, HtmlBatch batch,
                               const std::vector<DrawingResult>& results,
                               std::vector<HtmlFiles> files, std::chrono::milliseconds interval)
    : path_(std::move(path)),
      batch_(std::move(batch)),
      results_(results),
      files_(std::move(files)),
      interval_(interval) {}

bool HtmlReportFile::write(std::string& problem) {
  batch_.seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  const std::string text = htmlReportText(path_, batch_, results_, files_);
  // Both are set before the file is replaced, so a failed write also counts: it is not repeated at
  // the next tick but waits for another change. Taking the time after the text is built keeps the
  // building out of the interval.
  written_ = Clock::now();
  pending_ = false;
  return ReplaceFileAtomically(
      path_, 0666, [&](int fd) { return WriteAll(fd, text); }, problem);
}

bool HtmlReportFile::start(std::string& problem) {
  // Must come before write, which measures the running time from it.
  started_ = Clock::now();
  return write(problem);
}

// Writes at once if the interval has passed since the last write; otherwise the change stays
// pending, and the page gets it only when tick or changed is called later, or at finish.
void HtmlReportFile::changed() {
  pending_ = true;
  tick();
}

void HtmlReportFile::tick() {
  // With an interval of two seconds, changes 0.5 and 1.5 seconds after a write lead to a single
  // new page, at the first call once the two seconds are over. This keeps a large page from being
  // rebuilt for each drawing.
  if (!pending_ || Clock::now() - written_ < interval_) return;
  std::string problem;
  // A failure does not stop the batch; the first one is kept for finish, and later changes try to
  // write again.
  if (!write(problem) && problem_.empty()) problem_ = problem;
}

bool HtmlReportFile::finish(std::string& problem) {
  // Set before the write, since the text depends on it: the page then says "Finished in" and no
  // longer asks for a reload. This write heeds neither the interval nor whether a change is
  // pending.
  batch_.finished = true;
  if (write(problem)) return true;
  // Reached only when the last write fails too; the earliest failure is then the one reported. If
  // the last write succeeds, failures during the run are forgotten, as the page is complete.
  if (!problem_.empty()) problem = problem_;
  return false;
}

std::string thumbnailPathOf(const std::string& picturesFolder, const std::string& relative) {
  // Going through objPathFor gives the pictures the same subfolders as the OBJ files, so drawings
  // of the same name in different folders keep separate pictures.
  return picturesFolder + "/" + pngPathOf(objPathFor(relative));
}

std::string picturesFolderOf(const std::string& page) {
  const fs::path path(page);
  // The folder lies beside the page and carries its name: "out/report.html" gives
  // "out/report-pictures". Two pages with different stems in one folder therefore do not share
  // their pictures.
  return (path.parent_path() / (path.stem().string() + "-pictures")).string();
}

}  // namespace cadbatch
