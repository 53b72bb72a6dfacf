// cadbatch's page as a person gets it: every drawing a row with its outcome as the TSV report has
// it, what went wrong first, each outcome count a filter, every picture and file link naming a
// file beside the page, nothing fetched from elsewhere, and names that are markup or not UTF-8
// shown as text. The page's parts (escaping, relative links) are checked on their own too.
#include "cadhost/batch/html_report.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace cadbatch;

const std::string kBatch = CADBATCH_BINARY;
const std::string kDouble = WORKER_DOUBLE;
const std::string kSample = SAMPLE_DRAWING;

// A byte that belongs to no UTF-8 sequence is shown as a backslash, x and two hex digits, and a
// control such as ESC likewise, while a valid sequence (c3 a9) passes unchanged. A newline becomes
// the two characters \n.
TEST(HtmlText, MarkupAndControlsAreShownAsText) {
  // A C++ hex escape takes in every hex digit that follows it, so the character after one in these
  // literals must not be 0-9 or a-f.
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.dxf", "plain name.dxf"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"bad\xff\xfe.dxf", "bad\\xff\\xfe.dxf"},
      {"line\nbreak\x1b[31m", "line\\nbreak\\x1b[31m"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(htmlText(text), shown) << text;
}

// The page's folder, not the page itself, is where the way starts: from /b/out/report.html to
// /b/plans/a/house.dxf it is one step up, then down.
TEST(RelativeUrl, EachSegmentIsEncodedAndTheWayIsRelativeToThePage) {
  struct Case {
    std::string page, target, url;
  };
  // The slashes between segments stay and the characters inside them are encoded. A bare '#' would
  // start a fragment, '?' a query, and "c:d.png" would read as a URL with the scheme c.
  const Case cases[] = {
      {"/b/report.html", "/b/objs/house.png", "objs/house.png"},
      {"/b/out/report.html", "/b/plans/a/house.dxf", "../plans/a/house.dxf"},
      {"/b/report.html", "/b/objs/my house #2?.png", "objs/my%20house%20%232%3F.png"},
      {"/b/report.html", "/b/objs/<a>&\"q\".png", "objs/%3Ca%3E%26%22q%22.png"},
      {"/b/report.html", "/b/bad\xff.dxf", "bad%FF.dxf"},
      {"/b/report.html", "/b/c:d.png", "c%3Ad.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(relativeUrl(c.page, c.target), c.url) << c.target;
}

TEST(HtmlPage, WhatWentWrongComesFirstAndOnlyFilesThatExistAreLinked) {
  testsupport::TempDir dir("vantril_html");
  const std::string page = dir / "report.html";
  // The one output that really exists. The others are named in `files` but never written, so a
  // link to them would show that the page did not look at the disk.
  std::ofstream(dir / "good.png") << "png";
  std::vector<DrawingResult> results(3);
  // In order: drawing, outcome, meshes, faces, warnings, seconds and message. The closing flag is
  // false for the drawing that is to be shown as waiting.
  results[0] = {"in/good.dxf", Outcome::Exported, 2, 4, 0, 0.5, "", true};
  results[1] = {"in/bad.dxf", Outcome::Failed, 0, 0, 0, 0.1, "in/bad.dxf:3: error: <no>", true};
  results[2] = {"in/later.dxf", Outcome::Cancelled, 0, 0, 0, 0, "", false};
  std::vector<HtmlFiles> files(3);
  files[0] = {dir / "good.dxf", "good.dxf", dir / "good.obj", dir / "good.mtl", dir / "good.png"};
  files[1] = {dir / "bad.dxf", "bad.dxf", "", "", dir / "bad.png"};
  files[2] = {dir / "later.dxf", "later.dxf", "", "", ""};
  HtmlBatch batch{"cadbatch in --out objs --html report.html", "select all", 3, false};
  const std::string text = htmlReportText(page, batch, results, files);

  // The whole cell is searched for, since the bare name also occurs elsewhere, as in the message
  // "in/bad.dxf:3: error".
  const size_t bad = text.find("<span role=\"cell\">bad.dxf</span>"),
               good = text.find("<span role=\"cell\">good.dxf</span>");
  ASSERT_NE(bad, std::string::npos);
  ASSERT_NE(good, std::string::npos);
  // The good drawing stands first in `results`, so input order alone would fail here.
  EXPECT_LT(bad, good);
  EXPECT_NE(text.find("in/bad.dxf:3: error: &lt;no&gt;"), std::string::npos);
  EXPECT_NE(text.find("src=\"good.png\""), std::string::npos);
  EXPECT_EQ(text.find("bad.png"), std::string::npos);  // not drawn: no link to nothing
  EXPECT_EQ(text.find("good.obj"), std::string::npos);
  // The result itself says Cancelled; with its last field false the page must call it waiting.
  EXPECT_NE(text.find("data-outcome=\"waiting\""), std::string::npos);
  EXPECT_NE(text.find("reload the page"), std::string::npos);
  // The angle brackets bound each number, so that "11 failed" could not pass for "1 failed".
  for (const char* count : {">1 exported<", ">1 failed<", ">1 waiting<", ">all 3<"})
    EXPECT_NE(text.find(count), std::string::npos) << count;
}

// One row of the page: its outcome, the drawing as shown and the cells' links.
struct PageRow {
  std::string outcome;
  // Still escaped as in the page's source, so compare it with htmlText() of a name and not with
  // the name.
  std::string drawing;
  std::vector<std::string> links;  // every src and href
};

// Undoes percent encoding, so that a link can be looked up on disk: "my%20house.png" gives "my
// house.png". A '%' without two characters after it is copied as it is; two that are not hex make
// std::stoi throw, which fails the test.
std::string decodeUrl(const std::string& url) {
  std::string text;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      text.push_back(static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      text.push_back(url[i]);
    }
  }
  return text;
}

// The text between `open` and the next `close` after `from`; npos when there is none.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    size_t& from) {
  const size_t start = text.find(open, from);
  // With `from` already npos the search finds nothing, so calling again after the end is harmless.
  if (start == std::string::npos) {
    from = std::string::npos;
    return "";
  }
  // When `open` is found but `close` is not, the rest of the text is returned and `from` is npos.
  // Loops that stop on npos therefore drop such a tail.
  const size_t end = text.find(close, start + open.size());
  // Moves past `close`, so the next call goes on from there and a loop visits each match once.
  from = end == std::string::npos ? end : end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

// Reads the rows in page order by plain text search, so it depends on the exact markup: the
// attribute order of the row's opening, the quotes and the line ends.
std::vector<PageRow> rowsOf(const std::string& page) {
  std::vector<PageRow> rows;
  // Stops in the middle of the class name, so that it matches a row of any outcome.
  const std::string rowStart = "<div class=\"r o-";
  for (size_t at = 0;;) {
    // A row runs to the first "</div>" with a newline after it, so a div inside a row must not end
    // a line.
    const std::string row = between(page, rowStart, "</div>\n", at);
    if (at == std::string::npos) break;
    PageRow r;
    size_t inRow = 0;
    r.outcome = between(row, "data-outcome=\"", "\"", inRow);
    // Back to the start of the row, so the name is found wherever it stands relative to the
    // outcome.
    inRow = 0;
    r.drawing = between(row, "<span role=\"cell\">", "</span>", inRow);
    for (const std::string attribute : {"src=\"", "href=\""}) {
      for (size_t l = 0;;) {
        const std::string link = between(row, attribute, "\"", l);
        // Tested before the push, because the search that finds nothing returns an empty string
        // that is no link.
        if (l == std::string::npos) break;
        r.links.push_back(link);
      }
    }
    rows.push_back(r);
  }
  return rows;
}

// Runs the real cadbatch binary with the test's folder as its working directory. Drawings, page
// and TSV are named relative to that folder, so the links in the page can be checked from it too.
class BatchPage : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ / name; }
  void put(const std::string& name, const std::string& contents) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    // The temporary stream is closed at the end of the statement, so the contents are on disk
    // before a child process reads them.
    std::ofstream(path(name), std::ios::binary) << contents;
  }
  testsupport::ChildResult batch(std::vector<std::string> args, bool standIn = false) const {
    testsupport::ChildRun run;
    run.argv = {kBatch};
    // The double takes the place of the real worker, and its option goes before the test's own
    // arguments.
    if (standIn) run.argv.insert(run.argv.end(), {"--worker", kDouble});
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    // The registry is named inside the test's folder, so no test names another's.
    run.env = {{"VANTRIL_REGISTRY", path("registry.ini")}, {"VANTRIL_OPENER", "true"}};
    run.workingDirectory = dir_.path().string();
    return testsupport::runChild(run);
  }
  // The TSV's outcome of each drawing.
  std::map<std::string, std::string> tsv() const {
    std::map<std::string, std::string> outcomes;
    std::istringstream in(testsupport::readFile(path("report.tsv")));
    std::string line;
    // The first line holds the column names.
    std::getline(in, line);
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      // The second column: in "in/a.dxf", tab, "exported", tab, the tabs are at 8 and 17, so 17 -
      // 8 - 1 = 8 characters are taken from 9.
      outcomes[line.substr(0, tab)] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    }
    return outcomes;
  }
  // Checks the page against the TSV and the files beside it; returns its rows.
  std::vector<PageRow> checkPage() const {
    // Needs a finished run that wrote both report.html and report.tsv. Its checks are EXPECTs, so
    // the rows come back even after a failure, and callers assert their number before using them.
    const std::string page = testsupport::readFile(path("report.html"));
    EXPECT_EQ(page.find("http:"), std::string::npos);
    EXPECT_EQ(page.find("https:"), std::string::npos);
    // An attribute value that begins with two slashes would name another host without naming a
    // scheme.
    EXPECT_EQ(page.find("\"//"), std::string::npos);
    EXPECT_NE(page.find("Finished in"), std::string::npos);
    const std::vector<PageRow> rows = rowsOf(page);
    const auto outcomes = tsv();
    EXPECT_EQ(rows.size(), outcomes.size());
    std::map<std::string, int> counts;
    for (const PageRow& row : rows) {
      ++counts[row.outcome];
      for (const std::string& link : row.links)
        EXPECT_TRUE(fs::exists(path(decodeUrl(link)))) << link << " of " << row.drawing;
    }
    std::map<std::string, int> tsvCounts;
    for (const auto& [tsvDrawing, outcome] : outcomes) {
      ++tsvCounts[outcome];
      // The row whose drawing the TSV's path ends with has the TSV's outcome.
      bool found = false;
      for (const PageRow& row : rows) {
        // The page shows "good.dxf" where the TSV has "in/good.dxf", so the comparison is of the
        // last 8 of 11 characters. The TSV's name is escaped first because the row's text is taken
        // from the markup.
        const std::string shown = row.drawing;
        const std::string drawing = htmlText(tsvDrawing);
        if (drawing.size() >= shown.size() &&
            drawing.compare(drawing.size() - shown.size(), shown.size(), shown) == 0) {
          // The search goes on after a match, so each row that fits must agree. In a test, a name
          // that ends another's path needs the same outcome as that one.
          EXPECT_EQ(row.outcome, outcome) << drawing;
          found = true;
        }
      }
      EXPECT_TRUE(found) << tsvDrawing << " has no row";
    }
    EXPECT_EQ(counts, tsvCounts);
    for (const auto& [outcome, count] : tsvCounts) {
      // aria-pressed tells the filter from the rows, which carry data-outcome as well. The '>'
      // before the count and the space after it keep 1 from matching 11.
      EXPECT_NE(page.find("data-outcome=\"" + outcome + "\" aria-pressed=\"false\">" +
                          std::to_string(count) + " "),
                std::string::npos)
          << outcome;
    }
    return rows;
  }

  testsupport::TempDir dir_{"vantril_batch_html"};
};

TEST_F(BatchPage, EveryOutcomeOfTheRealHostIsARowWithItsPicture) {
  put("in/good.dxf", testsupport::readFile(kSample));
  put("in/a/<b>&\"q'.dxf", testsupport::readFile(kSample));
  // A complete DXF whose ENTITIES section is empty: it opens and gets a picture, but has no mesh
  // to export.
  put("in/empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
  // Cut off after 3000 bytes, this drawing is the one that fails.
  put("in/broken.dxf", testsupport::readFile(kSample).substr(0, 3000));
  // The second run finds the files of the first. Page, links and pictures must hold up when the
  // good drawing is not exported again.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run, up to date");
    const auto result = batch(
        {"in", "--out", "objs", "--jobs", "2", "--html", "report.html", "--report", "report.tsv"});
    // The broken drawing fails in both runs, so the status is 1 even when the others are up to
    // date.
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<PageRow> rows = checkPage();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front().outcome, "failed");  // what went wrong first
    const auto outcomes = tsv();
    EXPECT_EQ(outcomes.at("in/good.dxf"), run == 0 ? "exported" : "up-to-date");
    // The page's own pictures, of every drawing that opened, the one without meshes too.
    for (const char* picture : {"good.png", "a/<b>&\"q'.png", "empty.png"})
      EXPECT_TRUE(fs::exists(path(std::string("report-pictures/") + picture))) << picture;
    const std::string page = testsupport::readFile(path("report.html"));
    EXPECT_NE(page.find("<span role=\"cell\">a/&lt;b&gt;&amp;&quot;q&#39;.dxf</span>"),
              std::string::npos);
    // This also binds the page's own markup, which cannot use a b element while this check stands.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(path("objs/good.png")));  // without --png no picture beside the OBJ
}

TEST_F(BatchPage, CrashesAndTimeoutsAreRowsAndThePicturesAreThoseBesideTheObjs) {
  // The four files hold the same bytes, so only their names can make the double treat them
  // differently.
  for (const char* name : {"in/a.dxf", "in/crash.dxf", "in/hang.dxf", "in/nomesh.dxf"})
    put(name, "stand-in");
  // The one-second limit ends the drawing that hangs. With --png the rows can use the pictures
  // beside the OBJs, and checkPage() follows their links.
  const auto result = batch({"in", "--out", "objs", "--jobs", "2", "--timeout", "1", "--png",
                             "--quiet", "--html", "report.html", "--report", "report.tsv"},
                            true);
  EXPECT_EQ(result.status, 1) << result.output;
  const std::vector<PageRow> rows = checkPage();
  ASSERT_EQ(rows.size(), 4u);
  // The page's own picture folder must not be made when --png already gives pictures.
  EXPECT_FALSE(fs::exists(path("report-pictures")));
}

TEST_F(BatchPage, APageThatWouldOverwriteADrawingIsAUsageError) {
  put("in/a.dxf", "stand-in");
  const auto result = batch({"in", "--out", "objs", "--html", "in/a.dxf"}, true);
  // 2 marks a command line that was refused, apart from the 1 of a batch in which a drawing
  // failed.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(testsupport::readFile(path("in/a.dxf")), "stand-in");
}

}  // namespace
