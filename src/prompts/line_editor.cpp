#include "prompts/line_editor.h"

#include <algorithm>

namespace foliant::prompts {

namespace {

using platform::ascii::kBackspace;
using platform::ascii::kCarriageReturn;
using platform::ascii::kEsc;
constexpr uint8_t kFirstTypable = 0x1C;  // 1Bh and below are control keys
constexpr uint8_t kFirstUntypable = 0x80;

// One call's editing state: where the field starts on the screen and which
// character the cursor stands on. The cursor column is always start + index.
struct Editing {
  platform::Machine& machine;
  InputField& field;
  platform::CursorPosition start;
  int index = 0;

  void PlaceCursor() { machine.SetCursorPosition(start.row, start.column + index); }
};

// Blanks the whole field in 71h with one repeated write, then writes the text
// over it in 70h up to a NUL, a CR or the field's end. The cursor is left
// where it was.
void DrawField(Editing& editing) {
  platform::Machine& machine = editing.machine;
  const platform::CursorPosition cursor = machine.ReadCursorPosition();
  machine.SetCursorPosition(editing.start.row, editing.start.column);
  machine.WriteCharAndAttribute(' ', kEmptyFieldAttribute, editing.field.length());
  const auto chars = editing.field.chars();
  for (std::size_t i = 0; i < chars.size() && chars[i] != 0 && chars[i] != kCarriageReturn; ++i) {
    machine.SetCursorPosition(editing.start.row, editing.start.column + static_cast<int>(i));
    machine.WriteCharAndAttribute(chars[i], kFieldTextAttribute, 1);
  }
  machine.SetCursorPosition(cursor.row, cursor.column);
}

// Removes the character at the index: everything after it, the closing NUL
// included, moves down by one.
void DeleteAtIndex(Editing& editing) {
  const auto bytes = editing.field.with_terminator();
  std::copy(bytes.begin() + editing.index + 1, bytes.end(), bytes.begin() + editing.index);
  bytes.back() = 0;
  DrawField(editing);
}

void MoveLeft(Editing& editing) {
  if (editing.index == 0) {
    return;
  }
  // Left from the end of the text takes back a space that Right appended.
  const auto bytes = editing.field.with_terminator();
  if (bytes[editing.index] == 0 && bytes[editing.index - 1] == ' ') {
    bytes[editing.index - 1] = 0;
  }
  --editing.index;
  editing.PlaceCursor();
}

void MoveRight(Editing& editing) {
  if (editing.index >= editing.field.length()) {
    return;
  }
  // Right at the end of the text appends a space, so the text stays unbroken.
  const auto chars = editing.field.chars();
  if (chars[editing.index] == 0) {
    chars[editing.index] = ' ';
  }
  ++editing.index;
  editing.PlaceCursor();
}

// Home and End empty the field. The field on the screen is blanked from its
// start and the editing goes back there, so that what shows is what the field
// holds and whatever is typed next begins the text.
void EmptyField(Editing& editing) {
  editing.field.Clear();
  editing.index = 0;
  editing.PlaceCursor();
  DrawField(editing);
}

void Type(Editing& editing, uint8_t character, InsertMode insert_mode) {
  const int length = editing.field.length();
  if (editing.index >= length || character < kFirstTypable || character >= kFirstUntypable) {
    return;
  }
  const auto chars = editing.field.chars();
  if (insert_mode == InsertMode::kInsert) {
    // The last character of a full field is lost.
    std::copy_backward(chars.begin() + editing.index, chars.end() - 1, chars.end());
    DrawField(editing);
  }
  chars[editing.index] = character;
  editing.machine.WriteCharAndAttribute(character, kEmptyFieldAttribute, 1);
  ++editing.index;
  editing.PlaceCursor();
}

}  // namespace

// Esc and Enter are told by their character, the editing keys by their scan
// code, Backspace by its character again, and only then is a key typed: so
// Ctrl+[, Ctrl+M and Ctrl+H act as Esc, Enter and Backspace, and the keypad
// keys edit whatever the NumLock state.
uint8_t EditField(platform::Machine& machine, InputField& field, InsertMode& insert_mode) {
  Editing editing{machine, field, machine.ReadCursorPosition()};
  DrawField(editing);
  for (;;) {
    const platform::Key key = machine.ReadKey();
    if (key.character == kEsc) {
      field.Clear();
      return kEsc;
    }
    if (key.character == kCarriageReturn) {
      return kCarriageReturn;
    }
    switch (key.scan) {
      case platform::scan::kDelete:
        DeleteAtIndex(editing);
        continue;
      case platform::scan::kLeft:
        MoveLeft(editing);
        continue;
      case platform::scan::kRight:
        MoveRight(editing);
        continue;
      case platform::scan::kInsert:
        insert_mode =
            insert_mode == InsertMode::kOverwrite ? InsertMode::kInsert : InsertMode::kOverwrite;
        continue;
      case platform::scan::kHome:
      case platform::scan::kEnd:
        EmptyField(editing);
        continue;
      default:
        break;
    }
    if (key.character == kBackspace) {
      if (editing.index > 0) {
        --editing.index;
        editing.PlaceCursor();
        DeleteAtIndex(editing);
      }
      continue;
    }
    Type(editing, key.character, insert_mode);
  }
}

}  // namespace foliant::prompts
