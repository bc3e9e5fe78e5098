// The key script and the headless host's keyboard and clock.
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "support/case_names.h"

namespace foliant::headless {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

// Covers the key script from two sides. The first tests look only at the parsed text: which
// character and scan code each item gives, how waits split keys into groups, and which scripts are
// refused. The later ones hand a parsed script to a host, put a machine on it and check what
// reads, checks, flushes and timed waits then see. Scripts meant to be valid come through Parse,
// which records a refusal as a failure but lets the test go on, so callers check the size of what
// they got before indexing it.
KeyScript Parse(std::string_view text) {
  KeyScript script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, script, error)) << text << ": " << error;
  return script;
}

// The item serves both as the whole script and, in some of the suites, as the source of the test's
// name. Keys that type no character, such as the arrows, have character 0 and are told apart by
// scan code alone.
struct KeyCase {
  const char* item;
  uint8_t character;
  uint8_t scan;
};

// In quotes: a case printed with a backslash at its end would join the next
// test's line in the listing that CMake reads, and ctest would never run it.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << '\'' << c.item << '\'';
}

class KeyItemTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyItemTest, TypesOneKeyWithItsCodes) {
  const KeyCase& c = GetParam();
  const KeyScript script = Parse(c.item);
  // The assertion stops the test here, because indexing an empty vector on the next line would be
  // undefined.
  ASSERT_EQ(script.groups.size(), 1u);
  EXPECT_EQ(script.groups[0].wait_ticks, 0u);
  ASSERT_EQ(script.groups[0].keys.size(), 1u);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments. The
  // codes are cast to int because a uint8_t would be printed as a character.
  EXPECT_EQ(script.groups[0].keys[0], (platform::Key{c.character, c.scan}))
      << "character " << int(script.groups[0].keys[0].character) << ", scan "
      << int(script.groups[0].keys[0].scan);
}

INSTANTIATE_TEST_SUITE_P(Named,
                         KeyItemTest,
                         ::testing::Values(KeyCase{"Esc", 0x1B, 0x01},
                                           KeyCase{"Enter", 0x0D, 0x1C},
                                           KeyCase{"Tab", 0x09, 0x0F},
                                           KeyCase{"Bksp", 0x08, 0x0E},
                                           KeyCase{"Space", 0x20, 0x39},
                                           KeyCase{"Up", 0x00, 0x48},
                                           KeyCase{"Down", 0x00, 0x50},
                                           KeyCase{"Left", 0x00, 0x4B},
                                           KeyCase{"Right", 0x00, 0x4D},
                                           KeyCase{"PgUp", 0x00, 0x49},
                                           KeyCase{"PgDn", 0x00, 0x51},
                                           KeyCase{"Home", 0x00, 0x47},
                                           KeyCase{"End", 0x00, 0x4F},
                                           KeyCase{"Ins", 0x00, 0x52},
                                           KeyCase{"Del", 0x00, 0x53},
                                           KeyCase{"F1", 0x00, 0x3B},
                                           KeyCase{"F2", 0x00, 0x3C},
                                           KeyCase{"F9", 0x00, 0x43},
                                           KeyCase{"F10", 0x00, 0x44}),
                         [](const auto& p) { return std::string(p.param.item); });

// With Ctrl the character is the letter's place in the alphabet: S is the 19th, so 13h. With Alt
// it is 0, and the scan code stays that of the letter in both. The letter's case makes no
// difference. Ctrl+M gives the same character as Enter, 0Dh, but keeps its own scan code, 32h
// instead of 1Ch.
INSTANTIATE_TEST_SUITE_P(CtrlAndAlt,
                         KeyItemTest,
                         ::testing::Values(KeyCase{"Ctrl+S", 0x13, 0x1F},
                                           KeyCase{"Alt+S", 0x00, 0x1F},
                                           KeyCase{"Ctrl+A", 0x01, 0x1E},
                                           KeyCase{"Ctrl+Z", 0x1A, 0x2C},
                                           KeyCase{"Ctrl+s", 0x13, 0x1F},
                                           KeyCase{"Alt+x", 0x00, 0x2D},
                                           KeyCase{"Ctrl+M", 0x0D, 0x32}),
                         [](const auto& p) {
                           std::string name = p.param.item;
                           // GoogleTest names may not contain a plus sign. Each item in this list
                           // must have one, since otherwise find would return npos and the index
                           // would be out of range.
                           name[name.find('+')] = '_';
                           return name;
                         });

// A single printable character is the US key that types it.
INSTANTIATE_TEST_SUITE_P(UsLayout,
                         KeyItemTest,
                         ::testing::Values(KeyCase{"t", 't', 0x14},
                                           KeyCase{"T", 'T', 0x14},
                                           KeyCase{"5", '5', 0x06},
                                           KeyCase{"%", '%', 0x06},
                                           KeyCase{"s", 's', 0x1F},
                                           KeyCase{"S", 'S', 0x1F},
                                           KeyCase{"a", 'a', 0x1E},
                                           KeyCase{"z", 'z', 0x2C},
                                           KeyCase{"0", '0', 0x0B},
                                           KeyCase{"~", '~', 0x29},
                                           KeyCase{"/", '/', 0x35},
                                           KeyCase{"?", '?', 0x35},
                                           KeyCase{"{", '{', 0x1A},
                                           KeyCase{"\"", '"', 0x28},
                                           KeyCase{"\\", '\\', 0x2B},
                                           KeyCase{"|", '|', 0x2B},
                                           KeyCase{"=", '=', 0x0D},
                                           KeyCase{".", '.', 0x34}),
                         [](const auto& p) {
                           // Punctuation cannot stand in a test name, so the character's code is
                           // used: '%' becomes Code37. The characters in this list must therefore
                           // differ from one another.
                           return "Code" + std::to_string(int(p.param.character));
                         });

TEST(KeyScript, StrTypesEachCharacterInTurn) {
  const KeyScript script = Parse("str:Hi5");
  ASSERT_EQ(script.groups.size(), 1u);
  EXPECT_EQ(script.groups[0].keys,
            (std::vector<platform::Key>{{'H', 0x23}, {'i', 0x17}, {'5', 0x06}}));
}

// The two lists run in parallel with one entry per group, so they must have the same length in
// every case.
struct GroupCase {
  const char* name;
  const char* script;
  std::vector<uint32_t> waits;     // each group's wait
  std::vector<std::size_t> sizes;  // each group's key count
};

class KeyGroupTest : public ::testing::TestWithParam<GroupCase> {};

// Keys between waits are typed ahead together; consecutive waits add up; a
// wait at the end is a group without keys.
TEST_P(KeyGroupTest, GroupsKeysBetweenWaits) {
  const GroupCase& c = GetParam();
  const KeyScript script = Parse(c.script);
  std::vector<uint32_t> waits;
  std::vector<std::size_t> sizes;
  for (const KeyGroup& group : script.groups) {
    waits.push_back(group.wait_ticks);
    sizes.push_back(group.keys.size());
  }
  EXPECT_EQ(waits, c.waits);
  EXPECT_EQ(sizes, c.sizes);
}

// In WaitsAddUp, 3 and 4 make one group with a wait of 7, not an empty group between them. A
// script that starts with a wait gets no zero-wait group in front, and one without items gives no
// groups at all. A named key such as PgDn counts as one key, while str:abc counts as three.
INSTANTIATE_TEST_SUITE_P(
    Waits,
    KeyGroupTest,
    ::testing::Values(GroupCase{"Empty", "", {}, {}},
                      GroupCase{"OnlySpaces", "  \t\n ", {}, {}},
                      GroupCase{"TypedAhead", "a b  PgDn\tEsc", {0}, {4}},
                      GroupCase{"WaitBetween", "a wait:5 b c", {0, 5}, {1, 2}},
                      GroupCase{"WaitsAddUp", "a wait:3 wait:4 b", {0, 7}, {1, 1}},
                      GroupCase{"LeadingWait", "wait:2 a", {2}, {1}},
                      GroupCase{"TrailingWait", "a b wait:1", {0, 1}, {2, 0}},
                      GroupCase{"OnlyWaits", "wait:2 wait:9", {11}, {0}},
                      GroupCase{"StrIsOneGroup", "str:abc wait:1 Enter", {0, 1}, {3, 1}}),
    CaseName());

struct BadCase {
  const char* name;
  const char* script;
  // A part of the message is enough: the cases about length look for the words "a day" instead of
  // an item.
  const char* item;  // the item the error names
};

class BadScriptTest : public ::testing::TestWithParam<BadCase> {};

// Calls the parser directly because Parse would report the expected refusal as a failure. The
// message must also stay on one line.
TEST_P(BadScriptTest, IsRefusedNamingTheItem) {
  const BadCase& c = GetParam();
  KeyScript script;
  std::string error;
  EXPECT_FALSE(ParseKeyScript(c.script, script, error));
  EXPECT_NE(error.find(c.item), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The tick count runs from 0 to 1800AFh, so a day has 1573040 ticks and wait:1573041 is one too
// many. The limit holds for the whole script: 1573000 and 41 are refused together though a key
// stands between them. The sum 4294967295 + 2 would wrap to 1 in 32 bits and look short, so that
// case needs a check that survives the overflow.
INSTANTIATE_TEST_SUITE_P(
    Errors,
    BadScriptTest,
    ::testing::Values(BadCase{"WaitZero", "a wait:0", "wait:0"},
                      BadCase{"WaitEmpty", "wait: a", "wait:"},
                      BadCase{"WaitNotANumber", "wait:x", "wait:x"},
                      BadCase{"WaitNegative", "wait:-1", "wait:-1"},
                      BadCase{"WaitTrailingJunk", "wait:3x", "wait:3x"},
                      BadCase{"WaitTooBig", "wait:99999999999", "wait:99999999999"},
                      BadCase{"WaitsAddUpPastADay", "wait:4294967295 wait:2", "a day"},
                      BadCase{"WaitLongerThanADay", "wait:1573041", "a day"},
                      BadCase{"ScriptLongerThanADay", "wait:1573000 a wait:41 b", "a day"},
                      BadCase{"UnknownName", "Escape", "Escape"},
                      BadCase{"LowerCaseName", "esc", "esc"},
                      BadCase{"F11", "F11", "F11"},
                      BadCase{"CtrlDigit", "Ctrl+1", "Ctrl+1"},
                      BadCase{"AltAlone", "Alt+", "Alt+"},
                      BadCase{"EmptyStr", "str:", "str:"},
                      BadCase{"NonAsciiCharacter", "\xC3\xA9", "\xC3\xA9"},
                      BadCase{"StrWithNonAscii", "str:a\xC3\xA9", "str:a"},
                      BadCase{"TwoCharacters", "ab", "ab"}),
    CaseName());

// A machine fed by a script, and what the program then does and sees, step
// by step, separated by spaces:
//   R:a  a read returns 'a'               R:!  a read stops the run
//   P:b  a key check sees 'b' waiting     P:-  a check finds no key   P:!  a check stops the run
//   W:b  a wait for a key sees 'b'        T    a timed wait, every 8 ticks (mask FFF8h)
//   F    the buffer is flushed            C:5  the tick count is 5
struct KeyboardCase {
  const char* name;
  const char* script;
  // Exactly one space may separate steps, since a second one would yield an empty step, whose
  // first character RunStep would still read.
  const char* steps;
};

void RunStep(platform::Machine& machine, std::string_view step) {
  // The expected value follows the colon. One-letter steps have none, and substr(2) on them would
  // throw, hence the size check.
  const std::string_view what = step.size() > 2 ? step.substr(2) : "";
  // A missing key becomes "-", so P:- can be compared in the same way as a key that was seen.
  const auto character = [](const std::optional<platform::Key>& key) {
    return key ? std::string(1, static_cast<char>(key->character)) : std::string("-");
  };
  switch (step[0]) {
    case 'R':
    case 'P': {
      // ReadKey returns a key and PeekKey an optional one; wrapping the first gives both branches
      // one type, so reads and checks share the comparison below.
      const auto look = [&machine, read = step[0] == 'R'] {
        return read ? std::optional(machine.ReadKey()) : machine.PeekKey();
      };
      if (what == "!") {
        EXPECT_THROW(look(), platform::HostStopped);
      } else {
        EXPECT_EQ(character(look()), what);
      }
      break;
    }
    case 'W':
      EXPECT_EQ(character(machine.WaitForWaitingKey()), what);
      break;
    case 'T':
      // The mask drops the low three bits, so the wait ends when the count reaches the next
      // multiple of 8: from 0 or 5 it goes to 8. The result is ignored here; a C step checks the
      // count.
      machine.WaitForTickChange(0xFFF8);
      break;
    case 'F':
      machine.FlushKeys();
      break;
    case 'C':
      EXPECT_EQ(std::to_string(machine.ReadTickCount()), what);
      break;
    default:
      // A mistyped letter in a case fails the test instead of being passed over.
      ADD_FAILURE() << "no such step: " << step;
  }
}

class KeyboardRules : public ::testing::TestWithParam<KeyboardCase> {};

// One host and machine serve all the steps of a case, so keys taken and ticks passed carry over
// from one step to the next.
TEST_P(KeyboardRules, StepsSeeTheKeysAndTicksOfTheScript) {
  const KeyboardCase& c = GetParam();
  HeadlessHost host(Parse(c.script), HeadlessOptions{});
  platform::Machine machine(host);
  std::string_view steps = c.steps;
  for (int number = 1; !steps.empty(); ++number) {
    // At the last step find returns npos, which is cut down to the length of the text.
    const std::size_t end = std::min(steps.find(' '), steps.size());
    const std::string_view step = steps.substr(0, end);
    SCOPED_TRACE("step " + std::to_string(number) + ", " + std::string(step));
    RunStep(machine, step);
    // Drops the step and the space after it. With "R:a P:b" left, 4 characters go; with "P:b"
    // left, end + 1 would be 4 but only 3 remain, and removing more than that is undefined.
    steps.remove_prefix(std::min(end + 1, steps.size()));
  }
}

// In WaitFromLastRemoval the timed wait brings the clock to 8 before b is read, so c comes at 8 +
// 3 = 11, not at 3. In FlushOnlyTypedAhead the flush at tick 0 removes b and c and starts the
// wait, so d comes at 2. A read at a trailing wait moves the clock just to the wait's end, 12,
// whereas timed waits step over it to 16. The count can still be read after the stop.
INSTANTIATE_TEST_SUITE_P(
    Scripts,
    KeyboardRules,
    ::testing::Values(
        // The rest of a group is already in the buffer: a check sees it at once.
        KeyboardCase{"TypedAheadAllWaiting", "a b c", "R:a P:b R:b R:c C:0"},
        KeyboardCase{"ReadWaitsForHeldBack", "a wait:5 b wait:5 c", "R:a P:- R:b C:5 P:- R:c C:10"},
        // The ticks of a wait count from the removal that emptied the buffer,
        // not from the arrival of the keys before it.
        KeyboardCase{"WaitFromLastRemoval", "a b wait:3 c", "R:a T C:8 R:b P:- R:c C:11"},
        KeyboardCase{"CheckSeesKeyAtItsTick", "a wait:10 b",
                     "R:a P:- T C:8 P:- T C:16 P:b R:b C:16"},
        KeyboardCase{"WaitingKeyStaysQueued", "a wait:6 b", "R:a W:b C:6 P:b R:b"},
        KeyboardCase{"FlushOnlyTypedAhead", "a b c wait:2 d", "R:a F P:- R:d C:2"},
        KeyboardCase{"EndAtReadWhenEmpty", "a", "R:a R:!"},
        KeyboardCase{"EndAtCheckWhenEmpty", "", "P:!"},
        // Tick 8: the wait is not over; tick 16: it is.
        KeyboardCase{"TrailingWaitPassesFirst", "a wait:12", "R:a P:- T P:- T P:!"},
        KeyboardCase{"ReadAtTrailingWaitEnds", "a wait:12", "R:a R:! C:12"}),
    CaseName());

// The space ends the str item but adds no wait, so y joins the same group as the 100 characters
// before it. The tick count of 0 at the end shows that no key had to be waited for.
TEST(KeyboardRules, AKeyGroupLargerThanTheBufferArrivesWhole) {
  HeadlessHost host(Parse("str:" + std::string(100, 'x') + " y"), HeadlessOptions{});
  platform::Machine machine(host);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(machine.ReadKey().character, 'x') << i;
  }
  EXPECT_EQ(machine.ReadKey().character, 'y');
  EXPECT_EQ(machine.ReadTickCount(), 0u);
}

}  // namespace
}  // namespace foliant::headless
