// The outcome line a module prints when its command fails, as the host recognises it (the
// texts are the product's, cadhost/product/product.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cadshell {

// The reason of the module's failure line (its form is cadproduct::kFailureStart and kFailureEnd;
// the line end and surrounding spaces aside); nullopt for any other line.
std::optional<std::u16string> parseModuleFailure(std::u16string_view line);

// Whether a message box's text is the module's refusal to run without a drawing ("This command
// needs an active drawing"): the command did nothing, as after its failure line.
bool isNoDrawingRefusal(std::u16string_view text);

// Watches what a module prints while its command runs, line by line, for its failure line.
class ModuleFailureWatch {
 public:
  void start();
  void watch(std::u16string_view text);
  // The failure's reason once the command has ended (a last line without a line end included);
  // nullopt when the module printed none.
  std::optional<std::u16string> finish();

 private:
  std::u16string line_;
  std::optional<std::u16string> failure_;
};

}  // namespace cadshell
