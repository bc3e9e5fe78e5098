#include "cli/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace foliant::cli {

namespace fs = std::filesystem;

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error) {
  if (path == "-") {
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(std::cin)),
                               std::istreambuf_iterator<char>());
    return bytes;
  }
  std::error_code code;
  if (fs::is_directory(path, code)) {
    error = "is a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

bool WriteWholeFile(const std::string& path,
                    const std::vector<uint8_t>& bytes,
                    FileMode mode,
                    std::string& error) {
  const std::string temporary = path + ".foliant-tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot be written (disk full?)";
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code code;
  if (mode == FileMode::kExecutable) {
    fs::permissions(temporary,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    code);
  }
  if (!code) {
    fs::rename(temporary, path, code);
  }
  if (code) {
    error = code.message();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace foliant::cli
