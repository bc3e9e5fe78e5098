// What Foliant's programs tell their user: one line on standard error for a
// fault, text from outside made printable first, and output to standard
// output whose failure is itself such a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace foliant::show {

inline constexpr int kUsageError = 2;

// Prints "foliant: WHAT" on standard error, as printable text (what comes
// from outside, a file name or a terminal type, may hold any byte).
void Tell(const std::string& what);

// Tells WHAT and returns the usage error status.
int Fail(const std::string& what);

// Writes the bytes to standard output: 0, or the usage error status after
// one line on standard error that says why they could not be written (a
// full disk, a closed standard output).
int WriteToStandardOutput(std::span<const uint8_t> bytes);

// Writes all the bytes to standard output; on failure says why.
bool WriteStandardOutput(std::span<const uint8_t> bytes, std::string& error);

// Text from outside with every byte that is not printable text (controls, C1
// characters, invalid UTF-8) written as \xHH.
std::string PrintableText(std::string_view text);

}  // namespace foliant::show
