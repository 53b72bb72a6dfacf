// Text for manual pages: roff escapes, and the little of Markdown the READMEs use, as man(7).
#pragma once

#include <string>
#include <vector>

namespace cadmanual {

// `text` safe inside a roff line: backslashes and hyphens escaped, nothing read as a request.
std::string escapeRoff(const std::string& text);

// One Markdown line's inline marks as roff fonts: `code` and **strong** bold, *emphasis*
// italic, [text](link) as its text; the rest escaped.
std::string inlineToRoff(const std::string& markdown);

// Blocks of Markdown as man(7): paragraphs, "- " lists, tables (a tag a row: the first cell,
// then the others), indented code, "### " headings as .SS.
std::string markdownToRoff(const std::string& markdown);

// The body of the "## HEADING" section of a README (up to the next heading of that level or
// above), empty when there is none.
std::string readmeSection(const std::string& readme, const std::string& heading);

}  // namespace cadmanual
