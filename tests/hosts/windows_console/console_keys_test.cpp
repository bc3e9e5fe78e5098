#include "hosts/windows_console/console_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_names.h"
#include "support/key_names.h"

namespace foliant::windows_console {
namespace {

constexpr uint32_t kShift = control::kShift;
constexpr uint32_t kCtrl = control::kLeftCtrl;
constexpr uint32_t kAlt = control::kLeftAlt;
constexpr uint32_t kAltGr = control::kRightAlt | control::kLeftCtrl;
constexpr uint32_t kGrey = control::kEnhanced;
constexpr uint32_t kNumLock = control::kNumLock;

using testing::PrintTo;

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  const char* expected;  // character/scan, or (none)
};

// Key events as the console reports them (those of wine's console in tmux
// among them: Alt+S as the S key with Alt held, Ctrl+S as the character 13h),
// and the PC key each gives.
const KeyCase kCases[] = {
    {"Esc", {true, 0x1B, 0x01, 0x1B, 0}, "1B/01"},
    {"Enter", {true, 0x0D, 0x1C, 0x0D, 0}, "0D/1C"},
    {"KeypadEnter", {true, 0x0D, 0x1C, 0x0D, kGrey}, "0D/1C"},
    {"CtrlEnter", {true, 0x0D, 0x1C, 0x0A, kCtrl}, "0A/1C"},
    {"AltEnter", {true, 0x0D, 0x1C, 0x0D, kAlt}, "(none)"},
    {"Tab", {true, 0x09, 0x0F, 0x09, 0}, "09/0F"},
    {"ShiftTab", {true, 0x09, 0x0F, 0x09, kShift}, "00/0F"},
    {"Backspace", {true, 0x08, 0x0E, 0x08, 0}, "08/0E"},
    {"CtrlBackspace", {true, 0x08, 0x0E, 0x7F, kCtrl}, "7F/0E"},
    {"Space", {true, 0x20, 0x39, 0x20, 0}, "20/39"},
    {"AltSpace", {true, 0x20, 0x39, 0x20, kAlt}, "20/39"},
    {"GreyUp", {true, 0x26, 0x48, 0, kGrey}, "00/48"},
    {"KeypadUp", {true, 0x26, 0x48, 0, 0}, "00/48"},
    {"Down", {true, 0x28, 0x50, 0, 0}, "00/50"},
    {"CtrlLeft", {true, 0x25, 0x4B, 0, kCtrl | kGrey}, "00/73"},
    {"CtrlUp", {true, 0x26, 0x48, 0, kCtrl}, "(none)"},
    {"ShiftDelete", {true, 0x2E, 0x53, 0, kShift | kGrey}, "00/53"},
    {"AltPgDn", {true, 0x22, 0x51, 0, kAlt}, "(none)"},
    {"F1", {true, 0x70, 0x3B, 0, 0}, "00/3B"},
    {"F10", {true, 0x79, 0x44, 0, 0}, "00/44"},
    {"ShiftF1", {true, 0x70, 0x3B, 0, kShift}, "00/54"},
    {"CtrlF10", {true, 0x79, 0x44, 0, kCtrl}, "00/67"},
    {"AltF3", {true, 0x72, 0x3D, 0, kAlt}, "00/6A"},
    {"F11", {true, 0x7A, 0x57, 0, 0}, "(none)"},
    {"KeypadDigitWithNumLock", {true, 0x68, 0x48, '8', kNumLock}, "38/48"},
    {"KeypadPoint", {true, 0x6E, 0x53, '.', kNumLock}, "2E/53"},
    {"KeypadFiveWithoutNumLock", {true, 0x0C, 0x4C, 0, 0}, "(none)"},
    {"KeypadStar", {true, 0x6A, 0x37, '*', 0}, "2A/37"},
    {"KeypadMinus", {true, 0x6D, 0x4A, '-', 0}, "2D/4A"},
    {"KeypadSlash", {true, 0x6F, 0x35, '/', kGrey}, "2F/35"},
    {"t", {true, 'T', 0x14, 't', 0}, "74/14"},
    {"ShiftT", {true, 'T', 0x14, 'T', kShift}, "54/14"},
    {"Five", {true, '5', 0x06, '5', 0}, "35/06"},
    {"CtrlS", {true, 'S', 0x1F, 0x13, kCtrl}, "13/1F"},
    {"CtrlC", {true, 'C', 0x2E, 0x03, kCtrl}, "03/2E"},
    {"CtrlOpenBracket", {true, 0xDB, 0x1A, 0x1B, kCtrl}, "1B/1A"},
    {"CtrlTwo", {true, '2', 0x03, 0, kCtrl | kShift}, "00/03"},
    {"CtrlSemicolon", {true, 0xBA, 0x27, 0, kCtrl}, "(none)"},
    {"AltS", {true, 'S', 0x1F, 's', kAlt}, "00/1F"},
    {"CtrlAltS", {true, 'S', 0x1F, 0, kAlt | kCtrl}, "00/1F"},
    {"AltOne", {true, '1', 0x02, '1', kAlt}, "00/78"},
    {"AltEquals", {true, 0xBB, 0x0D, '=', kAlt}, "00/83"},
    {"AltSemicolon", {true, 0xBA, 0x27, ';', kAlt}, "(none)"},
    // A German keyboard: AltGr+Q types @ on the Q key; an umlaut is code
    // page 437's, on its own key.
    {"AltGrQ", {true, 'Q', 0x10, '@', kAltGr}, "40/10"},
    {"Umlaut", {true, 0xDE, 0x28, u'\u00E4', 0}, "84/28"},
    {"NoCodePage437Form", {true, 'A', 0x1E, u'\u0101', 0}, "(none)"},
    // Pasted text comes without scan codes: the US key's.
    {"PastedLetter", {true, 0, 0, 'k', 0}, "6B/25"},
    // Alt with digits on the keypad types a character when Alt goes up.
    {"AltKeypadDigit", {true, 0x61, 0x4F, 0, kAlt | kNumLock}, "(none)"},
    {"AltUpWithCharacter", {false, 0x12, 0x38, u'\u00E9', 0}, "82/00"},
    {"Release", {false, 'T', 0x14, 't', 0}, "(none)"},
    {"ShiftAlone", {true, 0x10, 0x2A, 0, kShift}, "(none)"},
    {"AltAlone", {true, 0x12, 0x38, 0, kAlt}, "(none)"},
    // Ctrl+Break comes as a console event, never as a key.
    {"CtrlBreakKey", {true, 0x03, 0x46, 0x03, kCtrl}, "(none)"},
};

class ConsoleKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyTest, GivesThePcKey) {
  EXPECT_EQ(testing::KeyName(PcKeyOf(GetParam().event)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleKeyTest, ::testing::ValuesIn(kCases), testing::CaseName{});

}  // namespace
}  // namespace foliant::windows_console
