// The outcome line a module prints when its command fails, as the host recognises it.
#include "cadhost/shell/module_failure.h"

#include "cadhost/product/product.h"
#include "platform/text/ascii_text.h"

#include <utility>

namespace cadshell {

std::optional<std::u16string> parseModuleFailure(std::u16string_view line) {
  line = TrimAsciiSpace(line);
  if (!line.starts_with(cadproduct::kFailureStart) || !line.ends_with(cadproduct::kFailureEnd) ||
      line.size() < cadproduct::kFailureStart.size() + cadproduct::kFailureEnd.size())
    return std::nullopt;
  line.remove_prefix(cadproduct::kFailureStart.size());
  line.remove_suffix(cadproduct::kFailureEnd.size());
  return std::u16string(line);
}

bool isNoDrawingRefusal(std::u16string_view text) {
  return TrimAsciiSpace(text) == cadproduct::kNoDrawingRefusal;
}

void ModuleFailureWatch::start() {
  line_.clear();
  failure_.reset();
}

void ModuleFailureWatch::watch(std::u16string_view text) {
  while (!text.empty()) {
    const size_t end = text.find(u'\n');
    line_ += text.substr(0, end);
    if (end == std::u16string_view::npos) return;
    if (!failure_) failure_ = parseModuleFailure(line_);
    line_.clear();
    text.remove_prefix(end + 1);
  }
}

std::optional<std::u16string> ModuleFailureWatch::finish() {
  if (!failure_ && !line_.empty()) failure_ = parseModuleFailure(line_);
  line_.clear();
  return std::exchange(failure_, std::nullopt);
}

}  // namespace cadshell
