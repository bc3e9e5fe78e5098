// What the benchmarks that run Foliant beside less share: the benchmark
// document written out and packed as a reader gets it, the programs as they
// are started, and the keys as an xterm sends them.
#pragma once

#include <string>
#include <vector>

namespace foliant::bench {

inline constexpr const char* kBenchmarkTitle = "The benchmark document";

// A program on the benchmark document, and the key that ends it.
struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::string quit;
};

// Writes the benchmark document to FOLDER/doc.txt and packs it with
// `foliant` into FOLDER/doc; false when it does not pack.
bool WriteBenchmarkFiles(const std::string& foliant, const std::string& folder);

// Foliant (the packed document), then `less -S` and `less` on its text.
std::vector<Program> Pagers(const std::string& folder, const std::string& less);

// What an xterm sends for a key of the headless key script's names (PgDn,
// PgUp, Down, Up, Home, End): the cursor keys in the form the program asked
// for (application mode, CSI ? 1 h, as less asks; normal mode otherwise).
std::string KeyBytes(const std::string& key, bool application);
// Whether a program's output so far leaves the cursor keys in application mode.
bool ApplicationCursorKeys(const std::string& output);

// Runs a command to its end; true when it exits with status 0.
bool RunCommand(const std::vector<std::string>& argv);

}  // namespace foliant::bench
