// The manual page keeps up with the program: every command and option that
// foliant --help lists, and every variable of the environment the program
// reads, is described in docs/foliant.1.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/tmux_session.h"

namespace foliant::testing {
namespace {

std::string ManualPage() {
  return ReadFileText(std::string(FOLIANT_SOURCE_DIR) + "/docs/foliant.1");
}

// roff writes a dash as \- so that it is not a hyphen.
std::string InRoff(const std::string& word) {
  return std::regex_replace(word, std::regex("-"), "\\-");
}

TEST(ManualPage, DescribesEveryCommandAndOptionOfTheHelp) {
  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty());
  int status = -1;
  const std::string help = RunProgram({FOLIANT_BINARY, "--help"}, &status);
  ASSERT_EQ(status, 0);
  std::set<std::string> words;
  const std::regex usage(R"(^  foliant (\w+)(.*)$)");
  const std::regex option(R"(--[a-z][a-z0-9-]*)");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, usage)) {
      continue;
    }
    words.insert(".B foliant " + match[1].str());
    const std::string rest = match[2].str();
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), option);
         it != std::sregex_iterator(); ++it) {
      words.insert(InRoff(it->str()));
    }
  }
  EXPECT_GT(words.size(), 10u);
  for (const std::string& word : words) {
    EXPECT_NE(page.find(word), std::string::npos) << word;
  }
}

TEST(ManualPage, DescribesTheEnvironment) {
  const std::string page = ManualPage();
  for (const char* variable :
       {"TERM", "TERMINFO", "ESCDELAY", "FOLIANT_MOUSE", "COMSPEC", "FOLIANT_LPT1", "FOLIANT_LPT2",
        "FOLIANT_LPT1_MODE", "FOLIANT_LPT2_MODE", "FOLIANT_LP"}) {
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
  }
}

}  // namespace
}  // namespace foliant::testing
