// What pack and check share: their options, a document made in memory from
// a text and those options, and the report of what the author should know
// about it.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/files.h"
#include "document/document_image.h"
#include "document/finding.h"
#include "document/targets.h"

namespace foliant::cli {

// Pack's options. Check and preview take every one of them (check checks the
// name -o gives), so that they and pack swap in a command line.
inline constexpr CommandOption kPackOptions[] = {
    {"output", 'o', Takes::kValue, "OUT", Required::kYes},
    {"image", 0, Takes::kNothing, "", Required::kNo},
    {"html", 0, Takes::kNothing, "", Required::kNo},
    {"target", 0, Takes::kValue, "NAME", Required::kNo},
    {"title", 0, Takes::kValue, "TEXT", Required::kNo},
    {"colour", 0, Takes::kValue, "HH", Required::kNo},
    {"notice", 0, Takes::kValue, "FILE", Required::kNo},
    {"cp437", 0, Takes::kNothing, "", Required::kNo},
    {"tabs", 0, Takes::kValue, "N", Required::kNo},
    {"literal", 0, Takes::kNothing, "", Required::kNo},
    {"wrap", 0, Takes::kNumberIfGiven, "N", Required::kNo},
    {"markdown", 0, Takes::kNothing, "", Required::kNo},
    {"quiet", 0, Takes::kNothing, "", Required::kNo},
    {"strict", 0, Takes::kNothing, "", Required::kNo},
};

// Pack's options as check and preview take them: every one, none needed, and
// those that only say what pack writes (and, unless `list_output`, where)
// left off the usage line; then the command's own `extra` options.
template <std::size_t kExtra = 0>
constexpr auto PackOptionsFor(bool list_output, std::array<CommandOption, kExtra> extra = {}) {
  constexpr std::size_t kPackCount = std::size(kPackOptions);
  std::array<CommandOption, kPackCount + kExtra> all{};
  for (std::size_t i = 0; i < kPackCount; ++i) {
    all[i] = kPackOptions[i];
    all[i].required = Required::kNo;
    const std::string_view name = all[i].name;
    if (name == "image" || name == "html" || name == "target" ||
        (name == "output" && !list_output)) {
      all[i].listed = Listed::kNo;
    }
  }
  for (std::size_t i = 0; i < kExtra; ++i) {
    all[kPackCount + i] = extra[i];
  }
  return all;
}

// What pack writes: an executable for `target`, or (target null) the image
// alone (--image) or a web page (--html). On a fault in those options
// returns nothing, and `error` says what is wrong in one line.
std::optional<const document::Target*> ChooseOutput(const char* command,
                                                    const ParsedArguments& arguments,
                                                    std::string& error);

// A document made in memory from a text and the pack options, with what
// the author should know about it.
struct Prepared {
  std::string text_name;  // how reports name the text
  std::vector<uint8_t> image_file;
  std::vector<document::Finding> findings;  // notes first, then warnings by line
  std::unique_ptr<document::DocumentImage> image;
  std::vector<FileIdentity> inputs;
};

// Reads the options and the text; on a fault returns nothing, and `error`
// says what is wrong in one line.
std::optional<Prepared> Prepare(const char* command,
                                const ParsedArguments& arguments,
                                std::string& error);

std::size_t WarningCount(const std::vector<document::Finding>& findings);

// "doc.txt:12: warning: MESSAGE (lines 12, 40)", as compilers write them, so
// that editors can go to the line.
void Report(std::FILE* to,
            const std::string& text_name,
            const std::vector<document::Finding>& findings,
            const char* warning_word);

// "1 warning", "2 warnings".
std::string Warnings(std::size_t count);

}  // namespace foliant::cli
