// The line editor on the headless machine: keys in, the field's text, its
// cells on the screen and the cursor out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "prompts/line_editor.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

using platform::Key;

// Runs the line editor on a headless machine and compares everything it leaves behind: the text,
// the ending key, the field's cells, the cursor and the insert mode. Keys turns a script and raw
// key codes into one list, Edit plays that list against a fresh field and gathers the results into
// an Edited, and the table of EditCases supplies the input and the expectations. The last tests
// look at the row beyond the field and, through the whole viewer, at what survives from one prompt
// to the next.
constexpr int kRow = 5;
constexpr int kColumn = 9;

// Keys from a key script, followed by keys the script cannot name.
std::vector<Key> Keys(std::string_view script, std::vector<Key> raw = {}) {
  headless::KeyScript parsed;
  std::string error;
  // A script that does not parse is reported with the parser's message, and the keys are still
  // collected, so the case may then fail a second time for lack of keys.
  EXPECT_TRUE(headless::ParseKeyScript(script, parsed, error)) << error;
  std::vector<Key> keys;
  // The script's groups are flattened, since the editor is only interested in the order of the
  // keys.
  for (const headless::KeyGroup& group : parsed.groups) {
    keys.insert(keys.end(), group.keys.begin(), group.keys.end());
  }
  // Raw keys come last, so a case can type by script and finish with a code the script has no name
  // for, such as the 0x1B key after "str:x".
  keys.insert(keys.end(), raw.begin(), raw.end());
  return keys;
}

struct Edited {
  std::string text;
  // Stays 0 if the keys run out, which matches neither Enter nor Esc.
  uint8_t ending = 0;
  std::string cells;  // the field's cells and the one after it
  std::string attrs;  // per cell: b = 70h, u = 71h, . = anything else
  int cursor_column = 0;
  prompts::InsertMode insert_mode = prompts::InsertMode::kOverwrite;
};

// The field is placed at the cursor, so the cursor has to be set before EditField is called.
Edited Edit(uint8_t length, std::string_view initial, uint8_t insert_mode, std::vector<Key> keys) {
  headless::KeyScript script;
  script.groups.push_back({0, std::move(keys)});
  headless::HeadlessHost host(std::move(script), {});
  platform::Machine machine(host);
  prompts::InputField field(length);
  field.Assign(std::span(reinterpret_cast<const uint8_t*>(initial.data()), initial.size()));
  machine.SetCursorPosition(kRow, kColumn);
  Edited edited;
  edited.insert_mode = static_cast<prompts::InsertMode>(insert_mode);
  // The host throws when its keys are used up. Catching that here turns a case without an ending
  // key into a failure and still lets the text and screen be read for the report.
  try {
    edited.ending = prompts::EditField(machine, field, edited.insert_mode);
  } catch (const platform::HostStopped&) {
    ADD_FAILURE() << "the keys ran out before Enter or Esc";
  }
  edited.text = field.Text();
  // The loop goes one column past the field on purpose: a field of 6 gives 7 characters, and the
  // last one shows whether the editor wrote beyond its end.
  for (int column = kColumn; column <= kColumn + length; ++column) {
    const platform::Cell cell = machine.At(kRow, column);
    edited.cells.push_back(static_cast<char>(cell.character));
    edited.attrs.push_back(cell.attribute == 0x70 ? 'b' : cell.attribute == 0x71 ? 'u' : '.');
  }
  // Counted from the field's first cell, so a full field of 3 leaves the cursor at 3, one past its
  // last cell.
  edited.cursor_column = machine.Cursor().column - kColumn;
  return edited;
}

// The input of one edit followed by the state expected after it; cells and attrs each need one
// character more than length.
struct EditCase {
  const char* name;
  uint8_t length;
  const char* initial;
  uint8_t insert_mode;  // the InsertMode byte before and after: 0 overwrite, 1 insert
  std::vector<Key> keys;
  const char* text;
  uint8_t ending;
  const char* cells;
  const char* attrs;
  int cursor;  // columns from the field's start
  uint8_t insert_after;
};

constexpr uint8_t kEnter = platform::ascii::kCarriageReturn;
constexpr uint8_t kEsc = platform::ascii::kEsc;

// In the attributes, b is text the field already held and u is a typed or empty cell. Inserting x
// after the A of a full ABCDEF gives AxBCDE: the rest moves right and the F is lost. Right at the
// end of the text adds spaces, and Left takes them back, so four Rights, two Lefts and an x turn
// AB into ABx. A space within the text stays when Left passes it.
const std::vector<EditCase>& EditCases() {
  // In the keypad case the scan code decides for editing keys and the character for the others.
  // ABCD becomes ACD by Right and Del; Right and Left bring the cursor back to 1, where 8
  // overwrites the C. Ins then switches to insert mode, so 2 goes in before the D, giving A82D.
  // Esc empties the text but leaves the old cells on the screen, which is why its text and cells
  // differ.
  static const std::vector<EditCase> kCases = {
      {"OpensWithThePreviousEntry", 6, "HELLO", 0, Keys("Enter"), "HELLO", kEnter, "HELLO  ",
       "bbbbbu.", 0, 0},
      {"OverwriteKeepsTheRest", 6, "HELLO", 0, Keys("str:ab Enter"), "abLLO", kEnter, "abLLO  ",
       "uubbbu.", 2, 0},
      {"InsertInAFullFieldDropsLast", 6, "ABCDEF", 1, Keys("Right str:x Enter"), "AxBCDE", kEnter,
       "AxBCDE ", "bubbbb.", 2, 1},
      {"InsertAtTheEndOfTheText", 6, "AB", 1, Keys("Right Right str:c Enter"), "ABc", kEnter,
       "ABc    ", "bbuuuu.", 3, 1},
      {"RightAtTheEndAppendsSpaces", 6, "AB", 0, Keys("Right Right Right Right Enter"), "AB  ",
       kEnter, "AB     ", "bbuuuu.", 4, 0},
      {"LeftAtTheEndTakesSpacesBack", 6, "AB", 0,
       Keys("Right Right Right Right Left Left str:x Enter"), "ABx", kEnter, "ABx    ", "bbuuuu.",
       3, 0},
      {"LeftInsideTheTextKeepsASpace", 6, "A B", 0, Keys("Right Right Left Enter"), "A B", kEnter,
       "A B    ", "bbbuuu.", 1, 0},
      {"BkspAndLeftAtStartDoNothing", 6, "AB", 0, Keys("Bksp Left Enter"), "AB", kEnter, "AB     ",
       "bbuuuu.", 0, 0},
      {"RightAtFieldsEndDoesNothing", 3, "ABC", 0, Keys("Right Right Right Right str:x Enter"),
       "ABC", kEnter, "ABC ", "bbb.", 3, 0},
      {"TypingStopsAtTheFieldsEnd", 3, "", 0, Keys("str:wxyz Enter"), "wxy", kEnter, "wxy ", "uuu.",
       3, 0},
      {"BkspDeletesBeforeTheCursor", 6, "ABCD", 0, Keys("Right Right Bksp Enter"), "ACD", kEnter,
       "ACD    ", "bbbuuu.", 1, 0},
      {"DeleteDeletesAtTheCursor", 6, "ABCD", 0, Keys("Right Del Enter"), "ACD", kEnter, "ACD    ",
       "bbbuuu.", 1, 0},
      {"DeleteAtTheEndOfTheText", 6, "AB", 0, Keys("Right Right Del Enter"), "AB", kEnter,
       "AB     ", "bbuuuu.", 2, 0},
      {"ControlCharactersAreNotTyped", 6, "", 0,
       Keys("Tab Ctrl+A Up PgDn F1", {{0x80, 0x00}, {0xE1, 0x00}, {0x1A, 0x2B}, {0x0D, 0x1C}}), "",
       kEnter, "       ", "uuuuuu.", 0, 0},
      {"Characters1ChAnd7FhAreTyped", 6, "", 0,
       Keys("", {{0x1C, 0x2B}, {0x1F, 0x0C}, {0x7F, 0x0E}, {0x0D, 0x1C}}), "\x1C\x1F\x7F", kEnter,
       "\x1C\x1F\x7F    ", "uuuuuu.", 3, 0},
      {"CtrlHIsBackspace", 6, "AB", 0, Keys("Right Right Ctrl+H Enter"), "A", kEnter, "A      ",
       "buuuuu.", 1, 0},
      {"CtrlMIsEnter", 6, "", 0, Keys("str:x Ctrl+M"), "x", kEnter, "x      ", "uuuuuu.", 1, 0},
      {"CtrlBracketIsEsc", 6, "AB", 0, Keys("str:x", {{0x1B, 0x1A}}), "", kEsc, "xB     ",
       "ubuuuu.", 1, 0},
      {"EscEmptiesWithoutRedrawing", 6, "HELLO", 0, Keys("str:ab Esc"), "", kEsc, "abLLO  ",
       "uubbbu.", 2, 0},
      {"InsFlipsModeForLaterPrompts", 6, "", 0, Keys("Ins Enter"), "", kEnter, "       ", "uuuuuu.",
       0, 1},
      {"InsInInsertModeOverwrites", 6, "AB", 1, Keys("Ins str:x Enter"), "xB", kEnter, "xB     ",
       "ubuuuu.", 1, 0},
      {"HomeEmptiesAndRedraws", 6, "HELLO", 0, Keys("Right Right Right Home str:x Enter"), "x",
       kEnter, "x      ", "uuuuuu.", 1, 0},
      {"EndEmptiesAndRedraws", 6, "HELLO", 0, Keys("Right Right Right Right End Enter"), "", kEnter,
       "       ", "uuuuuu.", 0, 0},
      // With NumLock on the keypad sends digits with the editing keys' scan codes.
      {"KeypadEditsByScanCode", 6, "ABCD", 0,
       Keys("", {{'6', 0x4D},
                 {'.', 0x53},
                 {'6', 0x4D},
                 {'4', 0x4B},
                 {'8', 0x48},
                 {'0', 0x52},
                 {'2', 0x50},
                 {0x0D, 0x1C}}),
       "A82D", kEnter, "A82D   ", "bbubuu.", 3, 1},
      {"KeypadHomeEmpties", 6, "ABCD", 0, Keys("", {{'7', 0x47}, {'5', 0x4C}, {0x0D, 0x1C}}), "5",
       kEnter, "5      ", "uuuuuu.", 1, 0},
  };
  return kCases;
}

class EditFieldTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldTest, KeysGiveTextScreenAndCursor) {
  const EditCase& c = GetParam();
  const Edited edited = Edit(c.length, c.initial, c.insert_mode, c.keys);
  EXPECT_EQ(edited.text, c.text);
  EXPECT_EQ(edited.ending, c.ending);
  EXPECT_EQ(edited.cells, c.cells);
  EXPECT_EQ(edited.attrs, c.attrs);
  EXPECT_EQ(edited.cursor_column, c.cursor);
  // Compared as a byte because the table gives the mode as 0 or 1.
  EXPECT_EQ(static_cast<uint8_t>(edited.insert_mode), c.insert_after);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditFieldTest, ::testing::ValuesIn(EditCases()), CaseName());

// Home from the middle of a long entry: the cells before the cursor do not
// keep the old text and nothing is written past the field's end.
TEST(EditField, HomeLeavesNothingOutsideTheField) {
  headless::KeyScript script;
  // There is no Enter or Esc, so editing stops in the middle and the field can be examined as it
  // stands after the z.
  script.groups.push_back({0, Keys("Right Right Right Right Right Home str:z")});
  headless::HeadlessHost host(std::move(script), {});
  platform::Machine machine(host);
  prompts::InputField field(8);
  const std::string initial = "ABCDEFGH";
  field.Assign(std::span(reinterpret_cast<const uint8_t*>(initial.data()), initial.size()));
  machine.SetCursorPosition(kRow, kColumn);
  prompts::InsertMode insert_mode = prompts::InsertMode::kOverwrite;
  // The exception is the expected end here; the field and the machine keep what was done before
  // it.
  EXPECT_THROW(prompts::EditField(machine, field, insert_mode), platform::HostStopped);
  EXPECT_EQ(field.Text(), "z");
  // The cells from the field's end to the edge of the screen must still be untouched defaults, not
  // blanks in the field's attribute.
  for (int column = kColumn + 8; column < platform::kColumns; ++column) {
    EXPECT_EQ(machine.At(kRow, column), platform::Cell{}) << "column " << column;
  }
  EXPECT_EQ(machine.At(kRow, kColumn).character, 'z');
  // The seven cells after the z are blanks in 0x71, so the redraw covered the old letters on both
  // sides of where the cursor had been.
  for (int column = kColumn + 1; column < kColumn + 8; ++column) {
    EXPECT_EQ(machine.At(kRow, column), (platform::Cell{' ', 0x71})) << "column " << column;
  }
  EXPECT_EQ(machine.Cursor(), (platform::CursorPosition{kRow, kColumn + 1}));
}

// Through the viewer: each field keeps its text from one prompt to the next,
// Esc empties it, and the insert mode outlives the prompt it was set in.
TEST(EditField, FieldsKeepTheirTextBetweenPrompts) {
  const std::string text = NumberedLines(40);
  {
    HeadlessRun run(text, "N str:12 Enter F str:abc Enter N");
    EXPECT_EQ(run.Text(24, 19, 4), "12  ");
    EXPECT_EQ(run.Attribute(24, 19), 0x70);
    // Column 21 is the first cell behind "12" and so has the empty cell's attribute, while the
    // kept digits have 0x70.
    EXPECT_EQ(run.Attribute(24, 21), 0x71);
  }
  {
    HeadlessRun run(text, "F str:abc Enter N str:3 Enter F");
    // The find text comes back in capitals, since the search changed it in place; the line number
    // entered in between has its own field.
    EXPECT_EQ(run.Text(24, 15, 4), "ABC ");
  }
  {
    HeadlessRun run(text, "F str:abc Esc F");
    EXPECT_EQ(run.Text(24, 15, 4), "    ");
  }
  {
    // Insert set at the find prompt still holds at the line number prompt.
    HeadlessRun run(text, "N str:12 Enter F Ins Esc N str:3");
    // Typing 3 at the start of the kept 12 gives 312 only in insert mode; overwriting would give
    // 32.
    EXPECT_EQ(run.Text(24, 19, 4), "312 ");
  }
}

}  // namespace
}  // namespace foliant::testing
