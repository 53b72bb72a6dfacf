// cadhost-manual: makes the manual pages and bash completion scripts of cadhost, cadhost-gui and
// cadbatch from their option tables and the READMEs' sections, at build time.
// Usage: cadhost-manual SOURCE_DIR OUT_DIR   (writes OUT_DIR/man1/PROGRAM.1 and
// OUT_DIR/completions/PROGRAM)
#include "cadhost/batch/batch_options.h"
#include "cadhost/gui/gui_options.h"
#include "cadhost/manual/bash_completion.h"
#include "cadhost/manual/man_page.h"
#include "cadhost/manual/roff.h"
#include "cadhost/shell/options.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct SectionSource {
  const char* title;    // "EXIT STATUS"; the same title in a row joins the sections
  const char* readme;   // "README.md", from the source folder
  const char* heading;  // "Exit status", a "## " heading there
};

bool readFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool writeFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "cadhost-manual: error: cannot write '" << path.string() << "'\n";
  return static_cast<bool>(out);
}

// The page's README sections; false (and said) when a README or a heading is missing, so that a
// renamed section stops the build instead of leaving the page without it.
bool readSections(const fs::path& source, const std::vector<SectionSource>& wanted,
                  std::vector<cadmanual::PageSection>& sections) {
  for (const SectionSource& s : wanted) {
    std::string readme;
    if (!readFile(source / s.readme, readme)) {
      std::cerr << "cadhost-manual: error: cannot read '" << (source / s.readme).string() << "'\n";
      return false;
    }
    const std::string body = cadmanual::readmeSection(readme, s.heading);
    if (body.find_first_not_of(" \n") == std::string::npos) {
      std::cerr << "cadhost-manual: error: " << s.readme << " has no section '## " << s.heading
                << "'\n";
      return false;
    }
    // A title given twice takes both sections, in order.
    if (!sections.empty() && sections.back().title == s.title)
      sections.back().markdown += "\n" + body;
    else
      sections.push_back({s.title, body});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: cadhost-manual SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path source = argv[1], out = argv[2];
  cadshell::ShellOptions shell;
  cadgui::GuiOptions gui;
  cadbatch::BatchOptions batch;
  struct Page {
    cadoptions::ProgramOptions table;
    std::vector<SectionSource> sections;
    std::vector<std::string> seeAlso;
  };
  const Page pages[] = {
      {cadshell::shellOptionTable(shell),
       {{"EXIT STATUS", "README.md", "Exit status"},
        {"FILES", "README.md", "Files"},
        {"ENVIRONMENT", "README.md", "Environment"}},
       {"cadhost-gui", "cadbatch"}},
      {cadgui::guiOptionTable(gui),
       {{"EXIT STATUS", "cadhost/gui/README.md", "Exit status"},
        {"FILES", "cadhost/gui/README.md", "Files"},
        {"FILES", "README.md", "Files"},
        {"ENVIRONMENT", "README.md", "Environment"}},
       {"cadhost", "cadbatch"}},
      {cadbatch::batchOptionTable(batch),
       {{"EXIT STATUS", "cadhost/batch/README.md", "Exit status"},
        {"FILES", "cadhost/batch/README.md", "Files"},
        {"ENVIRONMENT", "cadhost/batch/README.md", "Environment"}},
       {"cadhost", "cadhost-gui"}},
  };
  for (const Page& page : pages) {
    std::vector<cadmanual::PageSection> sections;
    if (!readSections(source, page.sections, sections)) return 1;
    const std::string& program = page.table.program;
    if (!writeFile(out / "man1" / (program + ".1"),
                   cadmanual::manPage(page.table, sections, page.seeAlso)) ||
        !writeFile(out / "completions" / program, cadmanual::bashCompletion(page.table)))
      return 1;
  }
  return 0;
}
