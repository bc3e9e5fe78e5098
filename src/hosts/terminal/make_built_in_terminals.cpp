// Writes the built-in terminal descriptions as a C++ source, from the build
// machine's terminfo entries: make_built_in_terminals OUTPUT NAME...
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "hosts/terminal/terminal_capabilities.h"

namespace {

// A C++ string literal of any bytes: octal escapes for everything that is
// not plain printable ASCII (three digits, so no digit after one is taken in).
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The question mark is escaped too, so that two in a row can't begin a trigraph in the written
    // source.
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '?') {
      char escaped[5];
      // A backslash, three digits and the ending zero fill the five chars exactly; Esc becomes
      // \033.
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  // At least one name is needed, since the table written below would otherwise be an array with no
  // elements.
  if (argc < 3) {
    std::fputs("usage: make_built_in_terminals OUTPUT NAME...\n", stderr);
    return 2;
  }
  using foliant::terminal::kFlagCapabilities;
  using foliant::terminal::kNumberCapabilities;
  using foliant::terminal::kStringCapabilities;
  // Each value once, in one array; a description names its values by where
  // they start there, plus one.
  std::map<std::string, std::size_t> starts;
  std::string values;
  std::string values_source;
  std::string table = "constexpr BuiltInTerminal kTerminals[] = {\n";
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const std::optional<foliant::terminal::TerminalCapabilities> capabilities =
        foliant::terminal::ReadTerminfoCapabilities(name);
    // One missing entry ends the run before the output is opened, so an earlier output stays as it
    // was.
    if (!capabilities) {
      std::fprintf(stderr,
                   "make_built_in_terminals: the terminfo database has no entry for %s (Debian's "
                   "ncurses-base has it)\n",
                   name.c_str());
      return 1;
    }
    table += "    {\"" + name + "\",\n     {{";
    for (std::size_t s = 0; s < kStringCapabilities.size(); ++s) {
      const auto found = capabilities->strings.find(kStringCapabilities[s]);
      // Zero stays for a capability the terminal lacks, which is why real places count from one.
      std::size_t at = 0;
      if (found != capabilities->strings.end()) {
        // The place is taken before the value is appended: a first value of 3 bytes gets 1 and
        // fills 4 with its zero, so the next new one gets 5. A value met before, even in another
        // terminal, isn't added and keeps its first place.
        const auto [known, added] = starts.emplace(found->second, values.size() + 1);
        if (added) {
          values += found->second;
          values.push_back('\0');
          // The zero is written out as \000, so the joined literals match the bytes counted in
          // values one for one.
          values_source += "    " + Literal(found->second + '\0') + "\n";
        }
        at = known->second;
      }
      table += (s == 0 ? "" : s % 16 == 0 ? ",\n      " : ", ") + std::to_string(at);
    }
    unsigned flags = 0;
    for (std::size_t f = 0; f < kFlagCapabilities.size(); ++f) {
      // Bit f stands for entry f of kFlagCapabilities, so a reader of the table must use the same
      // order.
      flags |= capabilities->flags.contains(kFlagCapabilities[f]) ? 1u << f : 0u;
    }
    table += "}},\n     " + std::to_string(flags) + ",\n     {{";
    for (std::size_t n = 0; n < kNumberCapabilities.size(); ++n) {
      const auto found = capabilities->numbers.find(kNumberCapabilities[n]);
      // An absent number is written as -1, which keeps it apart from a real 0.
      table += (n == 0 ? "" : ", ") +
               std::to_string(found == capabilities->numbers.end() ? -1 : found->second);
    }
    table += "}}},\n";
  }
  // No place exceeds values.size(), so below this limit each one fits in 16 bits.
  if (values.size() >= 0xFFFF) {
    std::fputs("make_built_in_terminals: the values are too many for 16-bit places\n", stderr);
    return 1;
  }
  const std::string source =
      "// Made by make_built_in_terminals from the build machine's terminfo entries.\n"
      "#include \"hosts/terminal/built_in_terminals.h\"\n\n"
      "namespace foliant::terminal {\n\nnamespace {\n\n"
      "// Every value of a string, each ended by a zero byte.\n"
      "constexpr char kValues[] =\n    \"\"\n" +
      values_source + "    ;\n\n" + table +
      "};\n\n}  // namespace\n\n"
      "std::span<const BuiltInTerminal> BuiltInTerminals() {\n  return kTerminals;\n}\n\n"
      "std::span<const char> BuiltInValues() {\n  return {kValues, sizeof kValues - 1};\n}\n\n"
      "}  // namespace foliant::terminal\n";
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  // stdio, not iostreams: a musl build runs this too (cmake/musl).
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  const bool written =
      out != nullptr && std::fwrite(source.data(), 1, source.size(), out) == source.size();
  // fclose comes before the test of written, so an opened file is closed even after a short write;
  // its own failure counts because buffered bytes may be flushed only then.
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_built_in_terminals: cannot write %s\n", temporary.c_str());
    return 1;
  }
  // The output gets its name only once the temporary file is complete, so a failed write never
  // leaves half a source there.
  return std::rename(temporary.c_str(), output.c_str()) == 0 ? 0 : 1;
}
