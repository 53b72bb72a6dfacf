// Writes the batch's page for N drawings, as cadbatch writes it at the end of a batch, each row
// with a picture (a hard link to one PNG, so the folder costs little): the page that
// bench/page/run.sh opens in a browser. Usage: page_bench_make FOLDER N PICTURE.png
#include "cadhost/batch/html_report.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace cadbatch;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: page_bench_make FOLDER N PICTURE.png\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long count = std::atol(argv[2]);
  fs::create_directories(folder + "/pictures");
  std::vector<DrawingResult> results;
  std::vector<HtmlFiles> files;
  const Outcome outcomes[] = {Outcome::Exported, Outcome::Exported, Outcome::Exported,
                              Outcome::NoMeshes, Outcome::UpToDate, Outcome::Failed};
  for (long i = 0; i < count; ++i) {
    const std::string name = "plan-" + std::to_string(i);
    const std::string picture = folder + "/pictures/" + name + ".png";
    if (!fs::exists(picture) && ::link(argv[3], picture.c_str()) != 0) {
      std::perror(picture.c_str());
      return 1;
    }
    const Outcome outcome = outcomes[i % 6];
    DrawingResult r{"plans/" + name + ".dxf", outcome, 7, 4123, 0, 0.25, "", true};
    if (outcome == Outcome::Failed)
      r.message = "plans/" + name + ".dxf:412: error: unexpected end of file";
    results.push_back(r);
    files.push_back({"", name + ".dxf", "", "", picture});
  }
  HtmlBatch batch{"cadbatch plans --out objs --html report.html", "select all, Y up no", 600, true};
  std::string problem;
  HtmlReportFile page(folder + "/report.html", batch, results, files, std::chrono::seconds(0));
  if (!page.finish(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  return 0;
}
