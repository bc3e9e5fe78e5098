// The benchmark document: prose of 1,174 lines (55,594 bytes, 56,768 with the
// CR LF line ends of an image: about 57 KB; lines of up to
// 120 characters, paragraphs between blank lines), made the same way every
// time, so that every figure measured on it can be repeated.
#pragma once

#include <string>

namespace foliant::bench {

inline constexpr int kBenchmarkLines = 1174;

// The document's text, lines ended by LF.
std::string BenchmarkDocument();

}  // namespace foliant::bench
