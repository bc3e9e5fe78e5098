// FIXME: the terminal host is still to come; until then documents are shown
// as their text on standard output.
#include <cstdio>

#include "cli/commands.h"

namespace foliant::cli {

int ShowOnTerminal(const document::DocumentImage& document, output::CommandPolicy) {
  const auto text = document.Text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace foliant::cli
