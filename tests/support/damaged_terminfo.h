// A damaged terminfo entry for a test: a copy of a real entry whose first
// string points just past its string table, which ncurses reads as corrupt
// data (and says so on standard error).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace foliant::testing {

// Writes `as` into the terminfo folder `folder` (its first letter's
// subfolder), damaged, from the database's entry for `from`; false when the
// database has no entry for `from` here.
inline bool WriteDamagedTerminfoEntry(const std::string& folder,
                                      const std::string& from,
                                      const std::string& as) {
  namespace fs = std::filesystem;
  std::vector<uint8_t> entry;
  for (const char* database : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::ifstream in(fs::path(database) / from.substr(0, 1) / from, std::ios::binary);
    if (in) {
      entry.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      break;
    }
  }
  if (entry.size() < 12) {
    return false;
  }
  // The header: six little-endian shorts (the magic number, the sizes of the
  // names, the flags, the numbers, the string offsets and the string table).
  const auto header = [&entry](std::size_t at) {
    return static_cast<std::size_t>(entry[2 * at] | (entry[2 * at + 1] << 8));
  };
  const std::size_t number_size = header(0) == 01036 ? 4 : 2;
  std::size_t offsets = 12 + header(1) + header(2);
  offsets += offsets % 2;
  offsets += header(3) * number_size;
  const std::size_t table_size = header(5);
  if (header(4) == 0 || offsets + 2 > entry.size()) {
    return false;
  }
  entry[offsets] = static_cast<uint8_t>(table_size & 0xFF);
  entry[offsets + 1] = static_cast<uint8_t>(table_size >> 8);
  const fs::path place = fs::path(folder) / as.substr(0, 1);
  fs::create_directories(place);
  std::ofstream out(place / as, std::ios::binary);
  out.write(reinterpret_cast<const char*>(entry.data()),
            static_cast<std::streamsize>(entry.size()));
  return static_cast<bool>(out);
}

}  // namespace foliant::testing
