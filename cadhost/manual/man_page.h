// A program's manual page, made from its option table and sections of the READMEs.
#pragma once

#include "cadhost/options/option_table.h"

#include <string>
#include <vector>

namespace cadmanual {

// A section of the page taken from a README: ".SH EXIT STATUS" from "## Exit status".
struct PageSection {
  std::string title;     // "EXIT STATUS"
  std::string markdown;  // the README's section body
};

// man(7) source: NAME, SYNOPSIS, DESCRIPTION (the table's description and notes), OPTIONS (one
// tagged paragraph a row, under the groups' headings), the README sections, SEE ALSO.
std::string manPage(const cadoptions::ProgramOptions& table,
                    const std::vector<PageSection>& sections,
                    const std::vector<std::string>& seeAlso);

}  // namespace cadmanual
