// Writes the built-in terminal descriptions as a C++ source, from the build
// machine's terminfo entries: make_built_in_terminals OUTPUT NAME...
#include <cctype>
#include <cstdio>
#include <string>

#include "hosts/terminal/terminal_capabilities.h"

namespace {

// A C++ string literal of any bytes: octal escapes for everything that is
// not plain printable ASCII (three digits, so no digit after one is taken in).
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '?') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string Identifier(const std::string& name) {
  std::string out = "k";
  for (const char c : name) {
    out.push_back(std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make_built_in_terminals OUTPUT NAME...\n", stderr);
    return 2;
  }
  std::string source =
      "// Made by make_built_in_terminals from the build machine's terminfo entries.\n"
      "#include \"hosts/terminal/built_in_terminals.h\"\n\n#include <iterator>\n\n"
      "namespace foliant::terminal {\n\nnamespace {\n\n";
  std::string table = "constexpr BuiltInTerminal kTerminals[] = {\n";
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const std::optional<foliant::terminal::TerminalCapabilities> capabilities =
        foliant::terminal::ReadTerminfoCapabilities(name);
    if (!capabilities) {
      std::fprintf(stderr,
                   "make_built_in_terminals: the terminfo database has no entry for %s (Debian's "
                   "ncurses-base has it)\n",
                   name.c_str());
      return 1;
    }
    const std::string id = Identifier(name);
    source += "constexpr BuiltInString " + id + "Strings[] = {\n";
    for (const auto& [capability, value] : capabilities->strings) {
      source += "    {\"" + capability + "\", " + Literal(value) + "},\n";
    }
    source += "};\nconstexpr const char* " + id + "Flags[] = {";
    for (const std::string& flag : capabilities->flags) {
      source += "\"" + flag + "\", ";
    }
    source += "nullptr};\nconstexpr BuiltInNumber " + id + "Numbers[] = {";
    for (const auto& [capability, value] : capabilities->numbers) {
      source += "{\"" + capability + "\", " + std::to_string(value) + "}, ";
    }
    source += "{nullptr, 0}};\n\n";
    // The arrays end with a null entry so that none is empty; the spans leave it out.
    table += "    {\"" + name + "\", " + id + "Strings, {" + id + "Flags, std::size(" + id +
             "Flags) - 1}, {" + id + "Numbers, std::size(" + id + "Numbers) - 1}},\n";
  }
  source += table +
            "};\n\n}  // namespace\n\n"
            "std::span<const BuiltInTerminal> BuiltInTerminals() {\n  return kTerminals;\n}\n\n"
            "}  // namespace foliant::terminal\n";
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  // stdio, not iostreams: a musl build runs this too (cmake/musl).
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  const bool written =
      out != nullptr && std::fwrite(source.data(), 1, source.size(), out) == source.size();
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_built_in_terminals: cannot write %s\n", temporary.c_str());
    return 1;
  }
  return std::rename(temporary.c_str(), output.c_str()) == 0 ? 0 : 1;
}
