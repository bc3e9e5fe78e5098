// The terminfo capabilities the terminal host reads, and one terminal's values
// of them, from the terminfo database or from a description built into the
// program.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace foliant::terminal {

// Every capability the host asks a description for, by its terminfo name.
// clang-format off
inline constexpr auto kStringCapabilities = std::to_array<const char*>({
    "cup", "setaf", "setab", "sgr0", "bold", "blink", "rev", "smul", "cnorm", "civis",
    "clear", "ed", "csr", "ind", "ri", "indn", "rin", "bel", "tsl", "fsl",
    "kbs", "kcuu1", "kcud1", "kcub1", "kcuf1", "kpp", "knp", "khome", "kend", "kich1",
    "kdch1", "kcbt", "kent", "kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7",
    "kf8", "kf9", "kf10",
    // What the painter moves, erases and changes renditions with.
    "rmul", "op", "el", "cr", "cuu1", "cud1", "cub1", "cuf1", "cuu", "cud",
    "cub", "cuf", "hpa", "vpa", "home", "sc", "rc", "ht",
    // The line-drawing set, for a terminal without UTF-8.
    "acsc", "smacs", "rmacs", "enacs"});
// clang-format on
inline constexpr auto kFlagCapabilities = std::to_array<const char*>({"am", "xenl", "XT", "bce"});
inline constexpr auto kNumberCapabilities = std::to_array<const char*>({"colors", "it"});

struct TerminalCapabilities {
  // The strings a description has, as terminfo stores them (padding included).
  std::map<std::string, std::string, std::less<>> strings;
  std::set<std::string, std::less<>> flags;  // the flags that are set
  std::map<std::string, int, std::less<>> numbers;

  // Empty, false or -1 where the description lacks the capability.
  std::string String(std::string_view name) const;
  bool Flag(std::string_view name) const;
  int Number(std::string_view name) const;

  friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

// What the terminfo database held for a terminal type.
enum class TerminfoEntry : uint8_t { kFound, kMissing, kDamaged };

// A terminal type's capabilities from the terminfo database; none when the
// database has no entry for it (or there is no database), or an entry that
// ncurses finds damaged. ncurses' own words about such an entry (it prints
// them on standard error) are caught, not printed: `entry`, when given,
// says which it was.
std::optional<TerminalCapabilities> ReadTerminfoCapabilities(const std::string& name,
                                                             TerminfoEntry* entry = nullptr);

}  // namespace foliant::terminal
