#include "hosts/headless/key_script.h"

#include <cctype>
#include <charconv>

#include "platform/pc_keyboard.h"

namespace foliant::headless {

namespace {

// All the waits of a script together come to a day of ticks at most. The
// clock goes round the day, and this bound keeps every run short: a slide
// show takes a step every few ticks of the time a script lets pass.
constexpr uint32_t kLongestScript = platform::kTicksPerDay;

bool ParseWait(std::string_view digits, uint32_t& ticks) {
  if (digits.empty()) {
    return false;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ticks);
  return error == std::errc() && end == digits.data() + digits.size() && ticks >= 1;
}

// The keys one item types, or false if it is not a key item.
bool ItemKeys(std::string_view item, std::vector<platform::Key>& keys) {
  if (item.starts_with("str:")) {
    item.remove_prefix(4);
    if (item.empty()) {
      return false;
    }
    for (char c : item) {
      const std::optional<platform::Key> key = platform::KeyForCharacter(c);
      if (!key) {
        return false;
      }
      keys.push_back(*key);
    }
    return true;
  }
  if (item.size() == 6 && (item.starts_with("Ctrl+") || item.starts_with("ctrl+"))) {
    const std::optional<platform::Key> key = platform::CtrlKey(item[5]);
    return key && (keys.push_back(*key), true);
  }
  if (item.size() == 5 && (item.starts_with("Alt+") || item.starts_with("alt+"))) {
    const std::optional<platform::Key> key = platform::AltKey(item[4]);
    return key && (keys.push_back(*key), true);
  }
  if (const std::optional<platform::Key> key = platform::NamedKey(item)) {
    keys.push_back(*key);
    return true;
  }
  if (item.size() == 1) {
    const std::optional<platform::Key> key = platform::KeyForCharacter(item[0]);
    return key && (keys.push_back(*key), true);
  }
  return false;
}

}  // namespace

bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  script.groups.clear();
  script.groups.push_back(KeyGroup{});
  uint32_t total_wait = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
      ++at;
    }
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    if (end == at) {
      break;
    }
    const std::string_view item = text.substr(at, end - at);
    at = end;
    if (item.starts_with("wait:")) {
      uint32_t ticks = 0;
      if (!ParseWait(item.substr(5), ticks)) {
        error = "bad wait '" + std::string(item) + "' (wait:N needs N of at least 1)";
        return false;
      }
      // A wait after keys starts a new group; consecutive waits add up.
      if (!script.groups.back().keys.empty()) {
        script.groups.push_back(KeyGroup{});
      }
      if (ticks > kLongestScript - total_wait) {
        error = "waits add up to more than " + std::to_string(kLongestScript) + " ticks (a day)";
        return false;
      }
      total_wait += ticks;
      script.groups.back().wait_ticks += ticks;
      continue;
    }
    if (!ItemKeys(item, script.groups.back().keys)) {
      error = "unknown key '" + std::string(item) + "'";
      return false;
    }
  }
  if (script.groups.front().keys.empty() && script.groups.front().wait_ticks == 0) {
    script.groups.erase(script.groups.begin());
  }
  return true;
}

}  // namespace foliant::headless
