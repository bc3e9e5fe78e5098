// The saves of one file, as editors make them: written in place, or a new
// file renamed over it (which a watch of the file itself would lose). The
// folder that holds it is watched (inotify), and its events are sifted for
// the file's name.
#pragma once

#include <optional>
#include <string>

#include "os/descriptor.h"

namespace foliant::os {

class FileWatch {
 public:
  // Watches the file `path` (the one it names now, through symbolic links);
  // on failure says why.
  static std::optional<FileWatch> Start(const std::string& path, std::string& error);

  // Readable when something happened in the file's folder.
  int descriptor() const { return descriptor_.get(); }

  // Reads what happened, without waiting: whether the file was saved.
  bool TakeSaves();

 private:
  FileWatch() = default;

  Descriptor descriptor_;
  std::string name_;  // the file's name in its folder
};

}  // namespace foliant::os
