// What pack and check share: their options, a document made in memory from
// a text and those options, and the report of what the author should know
// about it.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/files.h"
#include "document/document_image.h"
#include "document/finding.h"

namespace foliant::cli {

// One table for pack and check: check takes every pack option (-o too, to
// check that name), so that "pack" and "check" swap in a command line.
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
