// Text for manual pages: roff escapes and a Markdown subset as man(7).
#include "cadhost/manual/roff.h"

#include <sstream>

namespace cadmanual {
namespace {

// A roff line that starts with "." or "'" would be a request.
std::string guardLineStart(std::string line) {
  // `\&` prints nothing and has no width, so the line no longer begins with the control character
  // but looks the same. Only the first character is checked, so this must be given one output line
  // at a time.
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
  return line;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The cells of a "| a | b |" row; a "|" inside backticks belongs to its cell.
std::vector<std::string> tableCells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  bool inCode = false;
  // Starts at 1 to skip the opening "|", which the caller has already checked for. A cell is
  // stored when the bar that closes it is met, so text after the last bar is dropped.
  for (size_t i = 1; i < row.size(); ++i) {
    const char c = row[i];
    // The backtick also stays in the cell, because inlineToRoff needs it later to set the code in
    // bold.
    if (c == '`') inCode = !inCode;
    if (c == '|' && !inCode) {
      cells.push_back(trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  return cells;
}

bool isTableRule(const std::string& line) {
  // Accepts "|---|:--:|", and also a row whose cells are all blank.
  return line.starts_with("|") && line.find_first_not_of("|-: ") == std::string::npos;
}

}  // namespace

std::string escapeRoff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // A bare backslash would start a roff escape, so `\e` prints one instead. `\-` gives the minus
    // sign that options are typed with, where a plain "-" may be set as a hyphen.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

std::string inlineToRoff(const std::string& markdown) {
  std::string out;
  for (size_t i = 0; i < markdown.size();) {
    const char c = markdown[i];
    if (c == '`') {
      // Code goes through escapeRoff and not back through this function, so "**" or "[" between
      // backticks stays literal. A backtick with no partner falls through and is printed as it is.
      const size_t end = markdown.find('`', i + 1);
      if (end != std::string::npos) {
        out += "\\fB" + escapeRoff(markdown.substr(i + 1, end - i - 1)) + "\\fR";
        i = end + 1;
        continue;
      }
    }
    if (markdown.compare(i, 2, "**") == 0) {
      const size_t end = markdown.find("**", i + 2);
      if (end != std::string::npos) {
        out += "\\fB" + inlineToRoff(markdown.substr(i + 2, end - i - 2)) + "\\fR";
        i = end + 2;
        continue;
      }
    }
    if (c == '[') {
      // A failed search for "](" is passed on as npos, so one test of `end` covers both a missing
      // "](" and a missing ")". In either case the "[" is printed as ordinary text.
      const size_t close = markdown.find("](", i);
      const size_t end = close == std::string::npos ? close : markdown.find(')', close);
      if (end != std::string::npos) {
        out += inlineToRoff(markdown.substr(i + 1, close - i - 1));
        i = end + 1;
        continue;
      }
    }
    // Hyphens in prose are hyphens; only code and options take the minus sign.
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    ++i;
  }
  return out;
}

std::string markdownToRoff(const std::string& markdown) {
  const std::vector<std::string> lines = splitLines(markdown);
  std::string out;
  bool inParagraph = false;  // the lines of a paragraph or list item run on
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (trim(line).empty()) {
      inParagraph = false;
      continue;
    }
    // Four spaces mean code only outside a paragraph. Right after a list item the same indent is a
    // continuation line, which is trimmed and run on below.
    if (line.starts_with("    ") && !inParagraph) {
      out += ".PP\n.RS 4\n.nf\n";
      // This loop advances the outer index itself. Blank lines are taken in so that a gap does not
      // end the block, and since they may be shorter than the indent, the cut is limited to their
      // length.
      for (; i < lines.size() && (lines[i].starts_with("    ") || trim(lines[i]).empty()); ++i)
        out += guardLineStart(escapeRoff(lines[i].substr(std::min<size_t>(4, lines[i].size())))) +
               "\n";
      out += ".fi\n.RE\n";
      // The loop stopped on the first line after the block, and the outer ++i would skip it. At
      // least one line was consumed, so the index cannot wrap below zero.
      --i;
      continue;
    }
    if (line.starts_with("|")) {
      // A table's header is recognised by the rule under it, so both lines are left out and only
      // the data rows become tags.
      if (isTableRule(line) || (i + 1 < lines.size() && isTableRule(lines[i + 1]))) continue;
      const std::vector<std::string> cells = tableCells(line);
      if (cells.empty()) continue;
      // .TP takes the next input line as its tag, so the first cell needs a line to itself. "| 0 |
      // done | all files |" gives the tag "0" and the text "done; all files".
      out += ".TP\n" + guardLineStart(inlineToRoff(cells[0])) + "\n";
      std::string rest;
      for (size_t c = 1; c < cells.size(); ++c) rest += (c > 1 ? "; " : "") + cells[c];
      out += guardLineStart(inlineToRoff(rest)) + "\n";
      inParagraph = false;
      continue;
    }
    if (line.starts_with("### ")) {
      out += ".SS " + inlineToRoff(line.substr(4)) + "\n";
      inParagraph = false;
      continue;
    }
    if (line.starts_with("- ")) {
      out += ".IP \\(bu 2\n" + guardLineStart(inlineToRoff(line.substr(2))) + "\n";
      inParagraph = true;
      continue;
    }
    // Only the first line of a paragraph gets .PP; the lines after it are plain input, which roff
    // fills into the same paragraph.
    if (!inParagraph) out += ".PP\n";
    out += guardLineStart(inlineToRoff(trim(line))) + "\n";
    inParagraph = true;
  }
  return out;
}

std::string readmeSection(const std::string& readme, const std::string& heading) {
  const std::vector<std::string> lines = splitLines(readme);
  std::string body;
  bool inside = false;
  for (const std::string& line : lines) {
    // Tested before the line is added, so the next heading stays out of the body. "### " does not
    // match "## ", so subsections are kept.
    if (inside && (line.starts_with("## ") || line.starts_with("# "))) break;
    if (inside) body += line + "\n";
    // Set last, so the heading itself is not copied. The comparison is exact, including case and
    // trailing blanks.
    if (line == "## " + heading) inside = true;
  }
  return body;
}

}  // namespace cadmanual
