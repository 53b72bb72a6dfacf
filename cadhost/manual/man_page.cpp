// A program's manual page from its option table and README sections.
#include "cadhost/manual/man_page.h"

#include "cadhost/manual/roff.h"

#include <algorithm>
#include <cctype>

namespace cadmanual {
namespace {

std::string upper(std::string text) {
  // toupper is defined only for unsigned char values and EOF, and a plain char may be negative, so
  // the lambda takes an unsigned char.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Pre-wrapped help paragraphs as roff paragraphs; roff fills the lines again.
std::string plainParagraphs(const std::string& text) {
  std::string out;
  // True between the first line of a paragraph and the next blank one. The lines "One", "two",
  // blank, "three" give a .PP before "One" and before "three", and none before "two".
  bool inParagraph = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // A blank line ends the paragraph and writes nothing, so several in a row make one break.
    // Lines that get past this test have a character other than a space, which the search below
    // relies on.
    if (line.find_first_not_of(' ') == std::string::npos) {
      inParagraph = false;
      continue;
    }
    if (!inParagraph) out += ".PP\n";
    inParagraph = true;
    std::string escaped = escapeRoff(line.substr(line.find_first_not_of(' ')));
    // roff reads a line that starts with a dot or an apostrophe as a request. The zero-width \& in
    // front keeps ".dxf files" as text.
    if (escaped[0] == '.' || escaped[0] == '\'') escaped.insert(0, "\\&");
    out += escaped + "\n";
  }
  return out;
}

// The tag has to stay on one line: .TP takes the next line as the tag and indents the help that
// follows.
std::string optionTag(const cadoptions::Option& option) {
  std::string tag = "\\fB" + escapeRoff(option.name) + "\\fR";
  if (!option.shortName.empty()) tag += ", \\fB" + escapeRoff(option.shortName) + "\\fR";
  if (!option.value.empty()) tag += " \\fI" + escapeRoff(option.value) + "\\fR";
  return tag;
}

}  // namespace

std::string manPage(const cadoptions::ProgramOptions& table,
                    const std::vector<PageSection>& sections,
                    const std::vector<std::string>& seeAlso) {
  const std::string name = escapeRoff(table.program);
  std::string out;
  out += ".\\\" Made from the program's option table and the READMEs; edit those, not this.\n";
  out += ".TH " + upper(name) + " 1 \"\" \"Vantril " + cadoptions::programVersion() +
         "\" \"User Commands\"\n";
  // Paths and option names are not to be broken, nor the lines spread to the margin.
  out += ".nh\n.ad l\n";
  out += ".SH NAME\n" + name + " \\- " + escapeRoff(table.summary) + "\n";
  out += ".SH SYNOPSIS\n.B " + name + "\n" + escapeRoff(table.synopsis) + "\n";
  out += ".SH DESCRIPTION\n" + plainParagraphs(table.description) + plainParagraphs(table.notes);
  out += ".SH OPTIONS\n";
  for (const cadoptions::OptionGroup& group : table.groups) {
    // A lone group needs no subheading under OPTIONS. With several, a heading "Output:" becomes
    // the subsection "Output".
    if (table.groups.size() > 1) {
      std::string heading = group.heading;
      if (heading.ends_with(":")) heading.pop_back();
      out += ".SS " + escapeRoff(heading) + "\n";
    }
    for (const cadoptions::Option& option : group.options) {
      out += ".TP\n" + optionTag(option) + "\n" + escapeRoff(option.help);
      if (!option.choices.empty()) {
        out += " (";
        for (size_t i = 0; i < option.choices.size(); ++i)
          out += (i ? ", \\fB" : "\\fB") + escapeRoff(option.choices[i]) + "\\fR";
        out += ")";
      }
      out += "\n";
    }
  }
  for (const PageSection& section : sections) {
    // A blank section is left out together with its heading.
    if (section.markdown.find_first_not_of(" \n") == std::string::npos) continue;
    out += ".SH " + section.title + "\n" + markdownToRoff(section.markdown);
  }
  if (!seeAlso.empty()) {
    out += ".SH SEE ALSO\n";
    // .BR sets its arguments in bold and roman by turns, so the name is bold and "(1)" is not. The
    // comma follows each entry but the last.
    for (size_t i = 0; i < seeAlso.size(); ++i)
      out += ".BR " + escapeRoff(seeAlso[i]) + " (1)" + (i + 1 < seeAlso.size() ? "," : "") + "\n";
  }
  return out;
}

}  // namespace cadmanual
