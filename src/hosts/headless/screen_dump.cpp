/*
 * Turns the machine's screen cells into one string in one of four formats. DumpScreen picks the
 * renderer, and each renderer walks the cells row by row, reading a character code and an
 * attribute byte from each. Characters come out as UTF-8 by way of code page 437, except in the
 * JSON hex rows. The ANSI and HTML forms read the attribute as foreground in bits 0-3, background
 * in bits 4-6 and blink in bit 7. The machine is only read, and nothing is kept between calls.
 */
#include "hosts/headless/screen_dump.h"

#include <cstdio>

#include "cp437/cp437.h"
#include "platform/pc_colours.h"

namespace foliant::headless {

namespace {

// Trailing blanks stay in the row, and it can hold more bytes than kColumns, since characters
// beyond ASCII take several bytes in UTF-8.
std::string RowText(const platform::Machine& machine, int row) {
  std::string text;
  for (int column = 0; column < platform::kColumns; ++column) {
    cp437::AppendCp437AsUtf8(text, machine.At(row, column).character);
  }
  return text;
}

// Two digits whatever the value (7 gives "07"), so column c of a joined row starts at offset 2 *
// c. The buffer holds those digits and the terminator.
std::string Hex(uint8_t byte) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", byte);
  return digits;
}

// A JSON string of text that holds no quote, backslash or control character
// except as escaped here.
void AppendJsonString(std::string& out, const std::string& text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

std::string Text(const platform::Machine& machine) {
  std::string out;
  for (int row = 0; row < platform::kRows; ++row) {
    out += RowText(machine, row);
    out.push_back('\n');
  }
  return out;
}

// Builds three parallel arrays with one string per row: character codes in hex, attributes in hex,
// and readable text. The exit code is null when the status carries none.
std::string Json(const platform::Machine& machine, DumpStatus status) {
  std::string chars;
  std::string attrs;
  std::string texts;
  for (int row = 0; row < platform::kRows; ++row) {
    // JSON allows no trailing comma, so the separator goes before each row except the first.
    const char* separator = row == 0 ? "" : ", ";
    chars += separator;
    attrs += separator;
    texts += separator;
    chars.push_back('"');
    attrs.push_back('"');
    for (int column = 0; column < platform::kColumns; ++column) {
      chars += Hex(machine.At(row, column).character);
      attrs += Hex(machine.At(row, column).attribute);
    }
    chars.push_back('"');
    attrs.push_back('"');
    AppendJsonString(texts, RowText(machine, row));
  }
  const platform::CursorPosition cursor = machine.Cursor();
  std::string out =
      "{\"chars\": [" + chars + "],\n \"attrs\": [" + attrs + "],\n \"text\": [" + texts +
      "],\n \"cursor\": [" + std::to_string(cursor.row) + ", " + std::to_string(cursor.column) +
      "], \"ended\": " + (status.ended ? "true" : "false") +
      ", \"exit_code\": " + (status.exit_code ? std::to_string(*status.exit_code) : "null") + "}\n";
  return out;
}

// The leading 0 resets earlier attributes, so blink does not carry over from the cell before. For
// example, 0x9E gives foreground 14, background 1 and blink.
std::string AnsiAttribute(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;38;5;" + std::to_string(platform::Xterm256Of(foreground)) + ";48;5;" +
                    std::to_string(platform::Xterm256Of(background));
  if (attribute & 0x80) {
    sgr += ";5";
  }
  return sgr + "m";
}

std::string Ansi(const platform::Machine& machine) {
  std::string out;
  for (int row = 0; row < platform::kRows; ++row) {
    // No attribute byte equals -1, so the first cell of a row writes its colours again after the
    // reset that ended the row before.
    int current = -1;
    for (int column = 0; column < platform::kColumns; ++column) {
      const platform::Cell cell = machine.At(row, column);
      if (cell.attribute != current) {
        out += AnsiAttribute(cell.attribute);
        current = cell.attribute;
      }
      cp437::AppendCp437AsUtf8(out, cell.character);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

// The buffer fits '#', six hex digits and the terminator exactly.
std::string CssColour(int pc_colour) {
  const platform::Rgb rgb = platform::PcColourRgb(pc_colour);
  char css[8];
  std::snprintf(css, sizeof css, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
  return css;
}

void AppendHtmlGlyph(std::string& out, uint8_t code) {
  switch (code) {
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '&':
      out += "&amp;";
      return;
    default:
      cp437::AppendCp437AsUtf8(out, code);
  }
}

std::string Html(const platform::Machine& machine) {
  std::string out =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Foliant screen</title>\n"
      "<style>body{background:#000;margin:1em}pre{font:16px/1.15 monospace;margin:0}"
      "@keyframes b{50%{color:transparent}}.k{animation:b 1s step-end infinite}</style>"
      "</head><body><pre>";
  for (int row = 0; row < platform::kRows; ++row) {
    int column = 0;
    while (column < platform::kColumns) {
      // One span covers a run of equal attributes: 07 07 1F gives two spans. The inner loop takes
      // at least the cell read here, so the outer loop moves on each time.
      const uint8_t attribute = machine.At(row, column).attribute;
      out += "<span";
      if (attribute & 0x80) {
        out += " class=\"k\"";
      }
      out += " style=\"color:" + CssColour(attribute & 0x0F) +
             ";background:" + CssColour((attribute >> 4) & 0x07) + "\">";
      while (column < platform::kColumns && machine.At(row, column).attribute == attribute) {
        AppendHtmlGlyph(out, machine.At(row, column).character);
        ++column;
      }
      out += "</span>";
    }
    out.push_back('\n');
  }
  out += "</pre></body></html>\n";
  return out;
}

}  // namespace

// Names match exactly, in lower case; "TXT" gives no format.
std::optional<DumpFormat> DumpFormatNamed(std::string_view name) {
  if (name == "txt") {
    return DumpFormat::kText;
  }
  if (name == "json") {
    return DumpFormat::kJson;
  }
  if (name == "ansi") {
    return DumpFormat::kAnsi;
  }
  if (name == "html") {
    return DumpFormat::kHtml;
  }
  return std::nullopt;
}

// Only the JSON form shows the status.
std::string DumpScreen(const platform::Machine& machine, DumpFormat format, DumpStatus status) {
  switch (format) {
    case DumpFormat::kText:
      return Text(machine);
    case DumpFormat::kJson:
      return Json(machine, status);
    case DumpFormat::kAnsi:
      return Ansi(machine);
    case DumpFormat::kHtml:
      return Html(machine);
  }
  return {};
}

}  // namespace foliant::headless
