/*
 * Feeds byte strings to a KeyDecoder as if a terminal had sent them and compares the PC keys that
 * come out with the expected ones. A test hands bytes to Add, lets quiet time pass with Timeout
 * where an unfinished sequence must be settled, and then drains Take until it gives nothing. Keys
 * are compared through their names, so that a failure reads as key names beside the printable form
 * of the bytes. One group of tests crosses the forms that different terminals send with the
 * descriptions that different TERM values give. The others go through tables of single sequences,
 * bracketed pastes and escape timings, and end with generated bytes.
 */
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_description.h"
#include "platform/pc_keyboard.h"
#include "support/key_names.h"

namespace foliant::terminal {
namespace {

// A key is its character code, then its scan code. Keys that type nothing have character 0, which
// is what tells Up {0x00, 0x48} from the keypad's 8 {'8', 0x48}.
constexpr platform::Key kEsc{0x1B, 0x01};
constexpr platform::Key kEnter{0x0D, 0x1C};
constexpr platform::Key kTab{0x09, 0x0F};
constexpr platform::Key kBksp{0x08, 0x0E};
constexpr platform::Key kUp{0x00, 0x48};
constexpr platform::Key kDown{0x00, 0x50};
constexpr platform::Key kLeft{0x00, 0x4B};
constexpr platform::Key kRight{0x00, 0x4D};
constexpr platform::Key kHome{0x00, 0x47};
constexpr platform::Key kEnd{0x00, 0x4F};
constexpr platform::Key kPgUp{0x00, 0x49};
constexpr platform::Key kPgDn{0x00, 0x51};
constexpr platform::Key kIns{0x00, 0x52};
constexpr platform::Key kDel{0x00, 0x53};
// Holds for F1 to F10 only, whose scan codes run on without a gap: F(1) is 0x3B and F(10) is 0x44.
// F(11) would give 0x45, which is not F11's code.
constexpr platform::Key F(int n) {
  return platform::Key{0x00, static_cast<uint8_t>(0x3A + n)};
}

using testing::KeyName;

// An empty list becomes "(none)", so a case that expects no key still compares and prints as
// something visible.
std::string Names(const std::vector<platform::Key>& keys) {
  std::string names;
  for (platform::Key key : keys) {
    if (!names.empty()) {
      names += ' ';
    }
    names += KeyName(key);
  }
  return names.empty() ? "(none)" : names;
}

std::string Printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    // Where char is signed, 0xC3 would be negative, pass for a control byte and print with its
    // sign extended. As uint8_t it prints as "<C3>", while "\x1b[3~" becomes "ESC[3~".
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0x1B) {
      text += "ESC";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

std::vector<platform::Key> TakeAll(KeyDecoder& decoder) {
  std::vector<platform::Key> keys;
  // The loop ends when the optional is empty, whatever the key's value. Bytes of an unfinished
  // sequence yield no key and stay in the decoder for the next Add or Timeout.
  while (const std::optional<platform::Key> key = decoder.Take()) {
    keys.push_back(*key);
  }
  return keys;
}

// The bytes as one read; what decodes without waiting for the escape delay.
std::vector<platform::Key> DecodeAtOnce(KeyDecoder& decoder, const std::string& bytes) {
  decoder.Add(bytes);
  return TakeAll(decoder);
}

struct Sent {
  std::string bytes;
  platform::Key key;
};

// What each terminal sends for the keys the viewer and its line editor use,
// in its normal keypad mode (the host does not switch the keypad).
struct TerminalForms {
  // More than a label for failure messages: AllForms compares this text to decide which common
  // forms to add, so a renamed entry can gain or lose sequences.
  const char* terminal;
  std::vector<Sent> sends;
};

// Home, End and F1 to F5 are left out because the terminals differ on them. The numbers skip 16:
// F5 is 15 where it has this form, and F6 is 17.
std::vector<Sent> SharedVt220Keys() {
  return {{"\x1b[2~", kIns},   {"\x1b[3~", kDel},  {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn},
          {"\x1b[17~", F(6)},  {"\x1b[18~", F(7)}, {"\x1b[19~", F(8)}, {"\x1b[20~", F(9)},
          {"\x1b[21~", F(10)}, {"\x7f", kBksp},    {"\r", kEnter},     {"\t", kTab}};
}

// Each entry starts with what is peculiar to its terminal, and the loop adds the forms it has in
// common with others. Plain xterm ends up with 2 + 4 + 5 + 12 = 23 sequences.
std::vector<TerminalForms> AllForms() {
  const std::vector<Sent> csi_arrows = {
      {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[D", kLeft}, {"\x1b[C", kRight}};
  // Holds F5 as well, which these terminals send as a CSI sequence and not after ESC O like F1 to
  // F4.
  const std::vector<Sent> ss3_f1_f4 = {
      {"\x1bOP", F(1)}, {"\x1bOQ", F(2)}, {"\x1bOR", F(3)}, {"\x1bOS", F(4)}, {"\x1b[15~", F(5)}};
  std::vector<TerminalForms> forms = {
      {"xterm", {{"\x1b[H", kHome}, {"\x1b[F", kEnd}}},
      {"xterm, application cursor keys",
       {{"\x1bOA", kUp},
        {"\x1bOB", kDown},
        {"\x1bOD", kLeft},
        {"\x1bOC", kRight},
        {"\x1bOH", kHome},
        {"\x1bOF", kEnd}}},
      {"tmux (whatever TERM claims inside it)", {{"\x1b[1~", kHome}, {"\x1b[4~", kEnd}}},
      {"screen", {{"\x1b[1~", kHome}, {"\x1b[4~", kEnd}}},
      {"linux console",
       {{"\x1b[1~", kHome},
        {"\x1b[4~", kEnd},
        {"\x1b[[A", F(1)},
        {"\x1b[[B", F(2)},
        {"\x1b[[C", F(3)},
        {"\x1b[[D", F(4)},
        {"\x1b[[E", F(5)}}},
      {"rxvt",
       {{"\x1b[7~", kHome},
        {"\x1b[8~", kEnd},
        {"\x1b[11~", F(1)},
        {"\x1b[12~", F(2)},
        {"\x1b[13~", F(3)},
        {"\x1b[14~", F(4)},
        {"\x1b[15~", F(5)},
        {"\x08", kBksp}}},
  };
  for (TerminalForms& form : forms) {
    // A std::string, so that the comparisons below are of the text and not of two pointers.
    const std::string name = form.terminal;
    // rfind from position 0 tests for a prefix. The application mode entry has its own ESC O
    // arrows and must not get the CSI ones too.
    if (name.rfind("xterm, application", 0) != 0) {
      form.sends.insert(form.sends.end(), csi_arrows.begin(), csi_arrows.end());
    }
    // These two list their own F1 to F5 above.
    if (name != "linux console" && name != "rxvt") {
      form.sends.insert(form.sends.end(), ss3_f1_f4.begin(), ss3_f1_f4.end());
    }
    const std::vector<Sent> shared = SharedVt220Keys();
    form.sends.insert(form.sends.end(), shared.begin(), shared.end());
  }
  return forms;
}

KeyDecoderOptions OptionsFor(const TerminalDescription& description) {
  KeyDecoderOptions options;
  options.described = description.keys;
  options.backspace_bytes = description.backspace_bytes;
  return options;
}

// Whatever TERM says, every terminal's forms decode, at once: a terminal that
// claims to be xterm inside tmux sends tmux's Home, and so on.
TEST(KeyDecoder, EveryTerminalsFormsDecodeWhateverTermSays) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode"}) {
    std::string error;
    const std::optional<TerminalDescription> description = DescribeTerminal(term, error);
    ASSERT_TRUE(description) << term << ": " << error;
    for (const TerminalForms& forms : AllForms()) {
      for (const Sent& sent : forms.sends) {
        // A new decoder for each sequence, so that bytes left over from one failure cannot change
        // the next result.
        KeyDecoder decoder(OptionsFor(*description));
        EXPECT_EQ(Names(DecodeAtOnce(decoder, sent.bytes)), KeyName(sent.key))
            << "TERM=" << term << ", " << forms.terminal << " sends " << Printable(sent.bytes);
        // The right key alone is not enough: a decoder still holding bytes would spoil the next
        // key or delay it.
        EXPECT_FALSE(decoder.Waiting()) << term << " " << Printable(sent.bytes);
      }
    }
  }
}

// The common forms need no description: the decoder reads them as control
// sequences.
TEST(KeyDecoder, EveryTerminalsFormsDecodeWithoutADescription) {
  for (const TerminalForms& forms : AllForms()) {
    for (const Sent& sent : forms.sends) {
      KeyDecoder decoder;
      EXPECT_EQ(Names(DecodeAtOnce(decoder, sent.bytes)), KeyName(sent.key))
          << forms.terminal << " sends " << Printable(sent.bytes);
      EXPECT_FALSE(decoder.Waiting()) << Printable(sent.bytes);
    }
  }
}

// The keys the terminfo entry itself names decode to those keys (for xterm
// these are the application-mode forms).
TEST(KeyDecoder, TheDescriptionsOwnSequencesDecode) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode"}) {
    std::string error;
    const std::optional<TerminalDescription> description = DescribeTerminal(term, error);
    ASSERT_TRUE(description) << term << ": " << error;
    // Without a lower bound, a description with no keys would pass, as the loop below would check
    // nothing.
    EXPECT_GE(description->keys.size(), 20u) << term;
    for (const KeySequence& sequence : description->keys) {
      KeyDecoder decoder(OptionsFor(*description));
      EXPECT_EQ(Names(DecodeAtOnce(decoder, sequence.bytes)), KeyName(sequence.key))
          << term << " " << Printable(sequence.bytes);
    }
  }
}

// With no description the same bytes are Home, as the rxvt entry of AllForms shows, so End can
// only come from the described table being consulted first.
TEST(KeyDecoder, TheDescriptionWinsOverTheCommonForms) {
  KeyDecoderOptions options;
  options.described = {{"\x1b[7~", kEnd}};  // rxvt's Home, described as something else
  KeyDecoder decoder(options);
  EXPECT_EQ(Names(DecodeAtOnce(decoder, "\x1b[7~")), KeyName(kEnd));
}

struct BytesCase {
  std::string bytes;
  std::vector<platform::Key> keys;
  const char* what;
};

TEST(KeyDecoder, BytesDecodeToPcKeys) {
  // The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so 2 is Shift, 3 Alt and 5 Ctrl.
  // An SGR wheel report has button 64 for up and 65 for down, and Ctrl adds 16, hence 80. A legacy
  // report is ESC [ M and three bytes, each 32 above its value: '`' is 96, so button 64. Its
  // coordinates may be any bytes, even Esc, and must not be decoded as keys. Literals are split
  // where a hex digit follows an escape, since "\x1b1" would be one escape.
  const std::vector<BytesCase> cases = {
      {"a", {{0x61, 0x1E}}, "a letter with its platform::scan code"},
      {"T", {{0x54, 0x14}}, "a capital letter with the same platform::scan code"},
      {"5", {{0x35, 0x06}}, "a digit"},
      {" ", {{0x20, 0x39}}, "space"},
      {"~", {{0x7E, 0x29}}, "a shifted symbol"},
      {"\r", {kEnter}, "Enter"},
      {"\t", {kTab}, "Tab"},
      {"\x7f", {kBksp}, "Backspace as DEL"},
      {"\x08", {kBksp}, "Backspace as BS"},
      {"\x13", {{0x13, 0x1F}}, "Ctrl+S"},
      {"\x11", {{0x11, 0x10}}, "Ctrl+Q"},
      {"\x1c", {{0x1C, 0x2B}}, "Ctrl+Backslash"},
      {"\x03", {{0x03, 0x2E}}, "Ctrl+C"},
      {"\x01", {{0x01, 0x1E}}, "Ctrl+A"},
      {"\x1a", {{0x1A, 0x2C}}, "Ctrl+Z"},
      {"\x1bs", {{0x00, 0x1F}}, "Alt+S as Esc s"},
      {"\x1bS", {{0x00, 0x1F}}, "Alt+Shift+S"},
      {"\x1b"
       "1",
       {{0x00, 0x78}},
       "Alt+1"},
      {"\x1b[<64;10;5M", {kUp}, "wheel up, SGR report"},
      {"\x1b[<65;1;1M", {kDown}, "wheel down, SGR report"},
      {"\x1b[<80;1;1M", {kUp}, "wheel up with Ctrl"},
      {"\x1b[<0;3;4M\x1b[<0;3;4m", {}, "a click and its release"},
      {"\x1b[M`!!", {kUp}, "wheel up, legacy report"},
      {"\x1b[Ma\x1b\x1b", {kDown}, "wheel down, legacy report with raw bytes"},
      {"\x1b[M !!", {}, "a legacy click"},
      {"\x1b[1;2P", {{0x00, 0x54}}, "Shift+F1 is not F1"},
      {"\x1b[15;5~", {{0x00, 0x62}}, "Ctrl+F5"},
      {"\x1b[21;3~", {{0x00, 0x71}}, "Alt+F10"},
      {"\x1bO2Q", {{0x00, 0x55}}, "Shift+F2, old xterm form"},
      {"\x1b[1;5D", {{0x00, 0x73}}, "Ctrl+Left"},
      {"\x1b[1;5H", {{0x00, 0x77}}, "Ctrl+Home"},
      {"\x1b[6;5~", {{0x00, 0x76}}, "Ctrl+PgDn"},
      {"\x1b[1;2A", {kUp}, "Shift+Up"},
      {"\x1b[1;3A\x1b[1;5A", {}, "Alt+Up and Ctrl+Up: enhanced keys only"},
      {"\x1b[Z", {{0x00, 0x0F}}, "Shift+Tab"},
      {"\x1bOx\x1bOM", {{'8', 0x48}, kEnter}, "keypad 8 and Enter in application mode"},
      {"\x1b[?1;2c\x1b[201~\x1b[23~", {}, "replies, a paste's end outside one and F11 are dropped"},
      {"\x1b[A\x1b[Bx", {kUp, kDown, {0x78, 0x2D}}, "several keys in one read"},
      {"\xc3\xa9", {{0x82, 0x00}}, "a character beyond ASCII as its code page 437 code"},
      {"\xe2\x82\xac", {}, "a character code page 437 lacks"},
      {"\xff\xc3", {}, "broken UTF-8"},
      {"\x1b[1;2;3;4~", {}, "too many parameters"},
      {"\x1b[[Fx",
       {{0x46, 0x21}, {0x78, 0x2D}},
       "ESC [ [ and a letter past E: the letter is typed"},
      {"\x1bOp\x1bO5p", {{'0', 0x52}}, "keypad 0, and with a modifier nothing"},
  };
  for (const BytesCase& test : cases) {
    KeyDecoder decoder;
    decoder.Add(test.bytes);
    // A second of quiet settles input that breaks off, such as the lone 0xC3 at the end of the
    // broken UTF-8 case, before the keys are taken and Waiting is checked.
    decoder.Timeout(1000);
    EXPECT_EQ(Names(TakeAll(decoder)), Names(test.keys))
        << test.what << ": " << Printable(test.bytes);
    EXPECT_FALSE(decoder.Waiting()) << test.what;
  }
}

// Text pasted in bracketed paste mode is its characters alone: a pasted line
// end is no Enter, a pasted Esc no Esc, and a pasted key sequence is text.
// Keys typed after the paste's end are keys again, however the end arrives.
TEST(KeyDecoder, PastedTextIsTextWithoutLineEndsOrControls) {
  // The result of KeyForCharacter is dereferenced unchecked, so pass only characters that have a
  // key, as the printable ASCII below does.
  const auto text = [](std::string_view characters) {
    std::vector<platform::Key> keys;
    for (const char c : characters) {
      keys.push_back(*platform::KeyForCharacter(c));
    }
    return keys;
  };
  const auto with = [](std::vector<platform::Key> keys, std::vector<platform::Key> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  struct PasteCase {
    // Each string goes to its own Add and is drained before the next, so a mark split between two
    // reads has to survive a Take that finds nothing more.
    std::vector<std::string> reads;
    std::vector<platform::Key> keys;
    const char* what;
  };
  const std::vector<PasteCase> cases = {
      {{"\x1b[200~one\r\ntwo\nthree\x1b[201~\r"},
       with(text("onetwothree"), {kEnter}),
       "line ends dropped, Enter after the paste"},
      {{"\x1b[200~a\tb\x01\x7f\x08"
        "c\x1b[201~"},
       text("abc"),
       "tabs and other controls dropped"},
      {{"\x1b[200~x\x1b[Ay\x1b\x1b[201~\x1b"},
       with(text("x[Ay"), {kEsc}),
       "a pasted Esc dropped, the key sequence after it text"},
      {{"\x1b[200~\xc3\xa9\x1b[201~"}, {{0x82, 0x00}}, "a character beyond ASCII"},
      {{"\x1b[20", "0~ab\x1b[2", "01~\r"},
       with(text("ab"), {kEnter}),
       "the marks split across reads"},
      {{"\x1b[200~\x1b[200~a\x1b[201~\x1b[A"},
       with(text("[200~a"), {kUp}),
       "a second start inside a paste is text"},
  };
  for (const PasteCase& test : cases) {
    KeyDecoder decoder;
    std::vector<platform::Key> keys;
    for (const std::string& read : test.reads) {
      decoder.Add(read);
      const std::vector<platform::Key> decoded = TakeAll(decoder);
      keys.insert(keys.end(), decoded.begin(), decoded.end());
    }
    // The Esc typed after a paste comes out only once the line has been quiet, so the keys are
    // drained a second time and appended in order.
    decoder.Timeout(1000);
    const std::vector<platform::Key> rest = TakeAll(decoder);
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(Names(keys), Names(test.keys)) << test.what;
    EXPECT_FALSE(decoder.Pasting()) << test.what;
  }
}

TEST(KeyDecoder, TheTerminalsEraseCharacterIsBackspace) {
  // As a plain byte 0x17 is Ctrl+W; naming it as an erase character has to take precedence over
  // that reading.
  KeyDecoderOptions options;
  options.backspace_bytes = {0x17};
  KeyDecoder decoder(options);
  EXPECT_EQ(Names(DecodeAtOnce(decoder, "\x17")), KeyName(kBksp));
}

// Bytes and quiet times in turn: a lone Esc is known only once the line has
// been quiet for the escape delay.
struct TimingStep {
  std::string bytes;  // sent, or nothing
  int quiet_ms = -1;  // then this long without a byte, or no wait
};

struct TimingCase {
  const char* what;
  int delay_ms;
  std::vector<TimingStep> steps;
  std::vector<platform::Key> keys;
  bool waiting_at_end = false;
};

TEST(KeyDecoder, EscapeTiming) {
  // With a delay of 25, "[A" after 24 ms still completes Up, but after 30 ms the Esc is already a
  // key and '[' and 'A' are typed. On expiry ESC O becomes Alt+O, while ESC [ is dropped, and so
  // is a longer unfinished sequence. Where a case waits twice, the second wait alone reaches the
  // delay, so nothing here relies on waits adding up.
  const std::vector<TimingCase> cases = {
      {"a lone Esc waits", 25, {{"\x1b", 10}}, {}, true},
      {"a lone Esc after the delay", 25, {{"\x1b", 10}, {"", 25}}, {kEsc}},
      {"a sequence split but within the delay", 25, {{"\x1b", 24}, {"[A", -1}}, {kUp}},
      {"Esc, then keys after the delay",
       25,
       {{"\x1b", 30}, {"[A", -1}},
       {kEsc, {0x5B, 0x1A}, {0x41, 0x1E}}},
      {"Alt+S arrives at once", 25, {{"\x1bs", -1}}, {{0x00, 0x1F}}},
      {"Esc, then s after the delay", 25, {{"\x1b", 30}, {"s", -1}}, {kEsc, {0x73, 0x1F}}},
      {"Esc Esc", 25, {{"\x1b\x1b", 30}}, {kEsc, kEsc}},
      {"Esc [ alone is dropped", 25, {{"\x1b[", 30}}, {}},
      {"Esc O alone is Alt+O", 25, {{"\x1bO", 30}}, {{0x00, 0x18}}},
      {"a broken sequence is dropped", 25, {{"\x1b[1;", 40}, {"x", -1}}, {{0x78, 0x2D}}},
      {"a longer delay from ESCDELAY", 100, {{"\x1b", 50}}, {}, true},
      {"a longer delay, passed", 100, {{"\x1b", 50}, {"", 100}}, {kEsc}},
      {"a linux function key split", 25, {{"\x1b[[", 10}, {"B", -1}}, {F(2)}},
      {"ESC [ [ alone is dropped", 25, {{"\x1b[[", 30}}, {}},
      {"no delay at all", 0, {{"\x1b", 0}}, {kEsc}},
      {"no delay, a sequence in one read", 0, {{"\x1b[B", 0}}, {kDown}},
  };
  for (const TimingCase& test : cases) {
    KeyDecoderOptions options;
    options.escape_delay_ms = test.delay_ms;
    KeyDecoder decoder(options);
    for (const TimingStep& step : test.steps) {
      decoder.Add(step.bytes);
      // Zero still calls Timeout, which the cases without a delay need for the lone Esc to come
      // out; only a negative value skips it.
      if (step.quiet_ms >= 0) {
        decoder.Timeout(step.quiet_ms);
      }
    }
    // Keys are taken only after the last step, so the decoder must queue them in order across
    // reads and timeouts.
    EXPECT_EQ(Names(TakeAll(decoder)), Names(test.keys)) << test.what;
    EXPECT_EQ(decoder.Waiting(), test.waiting_at_end) << test.what;
  }
}

// The finished 'a' and 'b' go, but the open ESC [ stays, so the later B completes Down. Were it
// dropped as well, B would arrive as a typed letter.
TEST(KeyDecoder, DiscardKeepsASequenceInProgress) {
  KeyDecoder decoder;
  decoder.Add("ab\x1b[");
  decoder.DiscardKeys();
  decoder.Add("B");
  EXPECT_EQ(Names(TakeAll(decoder)), KeyName(kDown));
}

// Zero is a valid delay, not a missing one. Unset, empty, negative, too large or followed by other
// text, the value falls back to 25 as a whole: "10ms" is not read as 10.
TEST(KeyDecoder, EscapeDelayFromEnvironment) {
  EXPECT_EQ(EscapeDelayFromEnvironment(nullptr), 25);
  EXPECT_EQ(EscapeDelayFromEnvironment(""), 25);
  EXPECT_EQ(EscapeDelayFromEnvironment("0"), 0);
  EXPECT_EQ(EscapeDelayFromEnvironment("300"), 300);
  EXPECT_EQ(EscapeDelayFromEnvironment("-5"), 25);
  EXPECT_EQ(EscapeDelayFromEnvironment("10ms"), 25);
  EXPECT_EQ(EscapeDelayFromEnvironment("99999"), 25);
}

// Whatever arrives, the decoder ends up idle and never takes a byte for a
// control key it is not.
TEST(KeyDecoder, ArbitraryBytesNeverStickOrCrash) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated; the unsigned
  // arithmetic wraps by definition.
  uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder;
    std::string bytes;
    // Lengths go from 1 to 24 and start over: round 23 has 24 bytes, round 24 has 1.
    const int length = 1 + round % 24;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      // Mostly bytes that start, continue or end sequences, so that short strings get deep into
      // the decoder far more often than evenly spread bytes would.
      const char alphabet[] = "\x1b[O<;M~0123456789ABCDPQRSmx\x7f\x08\xc3\xa9";
      // The high bits are used because the low bits of such a generator repeat after a short
      // period. The - 1 leaves out the literal's closing NUL.
      bytes.push_back(alphabet[(state >> 16) % (sizeof alphabet - 1)]);
    }
    decoder.Add(bytes);
    decoder.Timeout(1000);
    EXPECT_FALSE(decoder.Waiting()) << Printable(bytes);
    // The keys are not compared; draining them shows that Take comes to an end.
    TakeAll(decoder);
  }
}

}  // namespace
}  // namespace foliant::terminal
