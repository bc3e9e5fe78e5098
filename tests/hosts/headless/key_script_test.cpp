// The key script and the headless host's keyboard and clock.
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"

namespace foliant::headless {
namespace {

KeyScript Parse(std::string_view text) {
  KeyScript script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, script, error)) << text << ": " << error;
  return script;
}

struct KeyCase {
  const char* item;
  uint8_t character;
  uint8_t scan;
};

class KeyItemTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyItemTest, TypesOneKeyWithItsCodes) {
  const KeyCase& c = GetParam();
  const KeyScript script = Parse(c.item);
  ASSERT_EQ(script.groups.size(), 1u);
  EXPECT_EQ(script.groups[0].wait_ticks, 0u);
  ASSERT_EQ(script.groups[0].keys.size(), 1u);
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
                           name[name.find('+')] = '_';
                           return name;
                         });

struct CharacterCase {
  char character;
  uint8_t scan;
};

class PrintableKeyTest : public ::testing::TestWithParam<CharacterCase> {};

// A single printable character is the US key that types it.
TEST_P(PrintableKeyTest, CarriesItsCharacterAndUsScanCode) {
  const CharacterCase& c = GetParam();
  const KeyScript script = Parse(std::string(1, c.character));
  ASSERT_EQ(script.groups.size(), 1u);
  ASSERT_EQ(script.groups[0].keys.size(), 1u);
  EXPECT_EQ(script.groups[0].keys[0], (platform::Key{static_cast<uint8_t>(c.character), c.scan}));
}

INSTANTIATE_TEST_SUITE_P(UsLayout,
                         PrintableKeyTest,
                         ::testing::Values(CharacterCase{'t', 0x14},
                                           CharacterCase{'T', 0x14},
                                           CharacterCase{'5', 0x06},
                                           CharacterCase{'%', 0x06},
                                           CharacterCase{'s', 0x1F},
                                           CharacterCase{'S', 0x1F},
                                           CharacterCase{'a', 0x1E},
                                           CharacterCase{'z', 0x2C},
                                           CharacterCase{'0', 0x0B},
                                           CharacterCase{'~', 0x29},
                                           CharacterCase{'/', 0x35},
                                           CharacterCase{'?', 0x35},
                                           CharacterCase{'{', 0x1A},
                                           CharacterCase{'"', 0x28},
                                           CharacterCase{'\\', 0x2B},
                                           CharacterCase{'|', 0x2B},
                                           CharacterCase{'=', 0x0D},
                                           CharacterCase{'.', 0x34}),
                         [](const auto& p) {
                           return "Code" + std::to_string(int(p.param.character));
                         });

TEST(KeyScript, StrTypesEachCharacterInTurn) {
  const KeyScript script = Parse("str:Hi5");
  ASSERT_EQ(script.groups.size(), 1u);
  EXPECT_EQ(script.groups[0].keys,
            (std::vector<platform::Key>{{'H', 0x23}, {'i', 0x17}, {'5', 0x06}}));
}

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
    [](const auto& p) { return std::string(p.param.name); });

struct BadCase {
  const char* name;
  const char* script;
  const char* item;  // the item the error names
};

class BadScriptTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScriptTest, IsRefusedNamingTheItem) {
  const BadCase& c = GetParam();
  KeyScript script;
  std::string error;
  EXPECT_FALSE(ParseKeyScript(c.script, script, error));
  EXPECT_NE(error.find(c.item), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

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
    [](const auto& p) { return std::string(p.param.name); });

// A machine fed by a script, for the keyboard and clock rules.
class HeadlessKeyboardTest : public ::testing::Test {
 protected:
  void Start(std::string_view keys) {
    host_ = std::make_unique<HeadlessHost>(Parse(keys), HeadlessOptions{});
    machine_ = std::make_unique<platform::Machine>(*host_);
  }
  char Read() { return static_cast<char>(machine_->ReadKey().character); }
  std::optional<char> Peek() {
    const std::optional<platform::Key> key = machine_->PeekKey();
    return key ? std::optional<char>(static_cast<char>(key->character)) : std::nullopt;
  }
  uint32_t Clock() { return machine_->ReadTickCount(); }

  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<platform::Machine> machine_;
};

TEST_F(HeadlessKeyboardTest, TypedAheadKeysAreWaitingTogether) {
  Start("a b c");
  EXPECT_EQ(Read(), 'a');
  // The rest of the group is already in the buffer: a check sees it at once.
  EXPECT_EQ(Peek(), 'b');
  EXPECT_EQ(Read(), 'b');
  EXPECT_EQ(Read(), 'c');
  EXPECT_EQ(Clock(), 0u);
}

TEST_F(HeadlessKeyboardTest, AReadWaitsForHeldBackKeysAndMovesTheClock) {
  Start("a wait:5 b wait:5 c");
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(Peek(), std::nullopt);
  EXPECT_EQ(Read(), 'b');
  EXPECT_EQ(Clock(), 5u);
  EXPECT_EQ(Peek(), std::nullopt);
  EXPECT_EQ(Read(), 'c');
  EXPECT_EQ(Clock(), 10u);
}

// The ticks of a wait count from the removal that emptied the buffer, not
// from the arrival of the keys before it.
TEST_F(HeadlessKeyboardTest, WaitCountsFromTheLastRemoval) {
  Start("a b wait:3 c");
  EXPECT_EQ(Read(), 'a');
  machine_->WaitForTickChange(0xFFF8);
  ASSERT_EQ(Clock(), 8u);
  EXPECT_EQ(Read(), 'b');
  EXPECT_EQ(Peek(), std::nullopt);
  EXPECT_EQ(Read(), 'c');
  EXPECT_EQ(Clock(), 11u);
}

TEST_F(HeadlessKeyboardTest, ACheckSeesAHeldBackKeyOnlyOnceItsTickHasCome) {
  Start("a wait:10 b");
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(Peek(), std::nullopt);
  machine_->WaitForTickChange(0xFFF8);
  EXPECT_EQ(Clock(), 8u);
  EXPECT_EQ(Peek(), std::nullopt);
  machine_->WaitForTickChange(0xFFF8);
  EXPECT_EQ(Clock(), 16u);
  EXPECT_EQ(Peek(), 'b');
  EXPECT_EQ(Read(), 'b');
  EXPECT_EQ(Clock(), 16u);
}

TEST_F(HeadlessKeyboardTest, WaitingForAWaitingKeyLeavesItInTheBuffer) {
  Start("a wait:6 b");
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(machine_->WaitForWaitingKey().character, 'b');
  EXPECT_EQ(Clock(), 6u);
  EXPECT_EQ(Peek(), 'b');
  EXPECT_EQ(Read(), 'b');
}

TEST_F(HeadlessKeyboardTest, FlushRemovesTheTypedAheadKeysOnly) {
  Start("a b c wait:2 d");
  EXPECT_EQ(Read(), 'a');
  machine_->FlushKeys();
  EXPECT_EQ(Peek(), std::nullopt);
  EXPECT_EQ(Read(), 'd');
  EXPECT_EQ(Clock(), 2u);
}

TEST_F(HeadlessKeyboardTest, AKeyGroupLargerThanTheBufferArrivesWhole) {
  const std::string keys = "str:" + std::string(100, 'x') + " y";
  Start(keys);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(Read(), 'x') << i;
  }
  EXPECT_EQ(Read(), 'y');
  EXPECT_EQ(Clock(), 0u);
}

TEST_F(HeadlessKeyboardTest, TheRunEndsAtAReadWhenNothingIsLeft) {
  Start("a");
  EXPECT_EQ(Read(), 'a');
  EXPECT_THROW(machine_->ReadKey(), platform::HostStopped);
}

TEST_F(HeadlessKeyboardTest, TheRunEndsAtACheckWhenNothingIsLeft) {
  Start("");
  EXPECT_THROW(machine_->PeekKey(), platform::HostStopped);
}

TEST_F(HeadlessKeyboardTest, ATrailingWaitLetsItsTicksPassBeforeTheEnd) {
  Start("a wait:12");
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(Peek(), std::nullopt);
  machine_->WaitForTickChange(0xFFF8);
  EXPECT_EQ(Peek(), std::nullopt);  // tick 8: the wait is not over
  machine_->WaitForTickChange(0xFFF8);
  EXPECT_THROW(machine_->PeekKey(), platform::HostStopped);  // tick 16
}

TEST_F(HeadlessKeyboardTest, AReadAtATrailingWaitMovesTheClockThenEnds) {
  Start("a wait:12");
  EXPECT_EQ(Read(), 'a');
  EXPECT_THROW(machine_->ReadKey(), platform::HostStopped);
  EXPECT_EQ(Clock(), 12u);
}

}  // namespace
}  // namespace foliant::headless
