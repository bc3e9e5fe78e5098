// Print jobs through a stand-in for lp: its arguments, what reaches its
// standard input, and a client that goes away.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/print_spooler.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;
using os::PrintMode;
using os::PrintSpooler;
using os::SpoolerSettings;

// A file that cannot be opened reads as an empty string, so a client that never ran shows up as a
// failed comparison, not as an exception.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The span only borrows the text, which must outlive its use. A literal passed here is measured up
// to its first NUL, so bytes after a NUL need a std::string or a vector.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> ProcessPath() {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
}

// A folder with stand-in clients: `lp` writes its arguments, one a line, its
// process and session ids, and its standard input to files; `gone` closes its
// input at once and exits; `refuses` reads the job and fails.
class StandIn {
 public:
  StandIn() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/foliant-lp-XXXXXX";
    dir_ = mkdtemp(name);
    // Fields 1 and 6 of /proc/PID/stat are the process id and the session id. The cat comes last
    // and runs until its input ends, so once the script has exited all three files are complete.
    Script("lp", "printf '%s\\n' \"$@\" > '" + (dir_ / "args").string() + "'\n" +
                     "cut -d' ' -f1,6 /proc/$$/stat > '" + (dir_ / "session").string() + "'\n" +
                     "cat > '" + (dir_ / "stdin").string() + "'\n");
    // Standard input is closed before the marker file is made, so whoever sees the file knows that
    // this client no longer reads.
    Script("gone", "exec 0<&-\n: > '" + (dir_ / "closed").string() + "'\n");
    Script("refuses", "cat > /dev/null\nexit 1\n");
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  ~StandIn() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Client(std::string_view name) const { return (dir_ / name).string(); }
  std::string Arguments() const { return ReadText(dir_ / "args"); }
  std::string Input() const { return ReadText(dir_ / "stdin"); }
  // Whether the client led a session of its own (its process id is its session id).
  bool OwnSession() const {
    // The start values differ on purpose: with a missing or empty session file nothing is
    // extracted, and 0 against -1 gives false.
    std::istringstream ids(ReadText(dir_ / "session"));
    long pid = 0;
    long session = -1;
    ids >> pid >> session;
    return pid == session;
  }
  bool Closed() const { return fs::exists(dir_ / "closed"); }

  os::SpoolerSettings Settings(std::string_view client = "lp") const {
    os::SpoolerSettings settings;
    settings.client = Client(client);
    settings.environment = ProcessPath();
    return settings;
  }

 private:
  void Script(std::string_view name, const std::string& body) {
    const fs::path path = dir_ / name;
    // The temporary stream is flushed and closed at the end of this statement. Linux refuses to
    // execute a file that is still open for writing, so the script must be closed before a spooler
    // starts it.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }

  fs::path dir_;
};

// No client is left behind as a zombie: this process has no children at all.
void ExpectNoChildren() {
  // With WNOHANG, waitpid gives 0 for a child still running and a process id for a zombie; -1 with
  // ECHILD means neither exists. A running client therefore fails this check too.
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(SpoolerSettings, ReadTheEnvironment) {
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> port1;
    std::vector<std::string> port2;
  } cases[] = {
      {{}, {"lp", "-s"}, {}},
      {{"FOLIANT_LPT1=office"}, {"lp", "-s", "-d", "office"}, {}},
      {{"FOLIANT_LPT1="}, {"lp", "-s"}, {}},
      {{"FOLIANT_LPT2=labels", "FOLIANT_LPT2_MODE=raw"},
       {"lp", "-s"},
       {"lp", "-s", "-d", "labels", "-o", "raw"}},
      {{"FOLIANT_LPT1_MODE=RAW", "FOLIANT_LPT2=x", "FOLIANT_LPT2_MODE=text"},
       {"lp", "-s", "-o", "raw"},
       {"lp", "-s", "-d", "x"}},
      {{"FOLIANT_LP=/opt/lp", "FOLIANT_LPT10=no", "XFOLIANT_LPT1=no"}, {"/opt/lp", "-s"}, {}},
  };
  // Port 1 without a name still prints, to the default destination, while port 2 without a name
  // has no command at all. The mode is matched without regard to case, and text mode adds no
  // option.
  for (const auto& c : cases) {
    const os::SpoolerSettings settings = os::SpoolerSettings::FromEnvironment(c.environment);
    EXPECT_EQ(os::SpoolerArguments(settings, 1), c.port1);
    EXPECT_EQ(os::SpoolerArguments(settings, 2), c.port2);
    EXPECT_EQ(os::SpoolerArguments(settings, 3), std::vector<std::string>{});
    EXPECT_EQ(settings.environment, c.environment);
  }
}

TEST(PrintableText, Code437GoesAsUtf8) {
  EXPECT_EQ(os::PrintableText(Bytes("plain ~/Q text\r\n")), "plain ~/Q text\r\n");
  // The literal is split after \x81 because b and e are hex digits and would be read as part of
  // the escape.
  EXPECT_EQ(os::PrintableText(Bytes("caf\x82 \x81"
                                    "ber \xB0\xB1\xDB \xE1")),
            "caf\u00E9 \u00FCber \u2591\u2592\u2588 \u00DF");
  // Control codes become the signs that code page 437 draws for them, so an ESC in the document
  // reaches the printer as an arrow and not as the start of a control sequence. Tab, form feed, CR
  // and LF, tested next, stay controls.
  EXPECT_EQ(os::PrintableText(Bytes("\x01\x1B\x7F")), "\u263A\u2190\u2302");
  EXPECT_EQ(os::PrintableText(Bytes("a\tb\fc\rd\ne")), "a\tb\fc\rd\ne");
  EXPECT_EQ(os::PrintableText(std::vector<uint8_t>{0}), " ");
}

TEST(PrintSpooler, TextJobOnTheDefaultDestination) {
  StandIn stand_in;
  {
    os::PrintSpooler spooler(stand_in.Settings());
    const int handle = spooler.Open(1);
    ASSERT_GE(handle, os::kPrintJobHandleBase);
    EXPECT_TRUE(spooler.Owns(handle));
    const std::string document = "caf\x82\r\n\xC9\xCD\xBB\r\n";
    // Write counts the bytes it was given, not those it sent: this document has 11 bytes, which
    // become 18 in UTF-8.
    EXPECT_EQ(spooler.Write(handle, Bytes(document)), static_cast<long>(document.size()));
    spooler.Close(handle);
  }
  EXPECT_EQ(stand_in.Arguments(), "-s\n");
  EXPECT_EQ(stand_in.Input(), "caf\u00E9\r\n\u2554\u2550\u2557\r\n");
  EXPECT_TRUE(stand_in.OwnSession());
  ExpectNoChildren();
}

TEST(PrintSpooler, RawJobGetsEveryByteAsStored) {
  StandIn stand_in;
  os::SpoolerSettings settings = stand_in.Settings();
  // The index is the port number less one, so this entry is the port opened as 2 below.
  settings.ports[1] = {"labels", os::PrintMode::kRaw};
  std::string document;
  // 300 rounds of 256 make 76,800 bytes, against the 65,536 of a usual Linux pipe, so Write has to
  // carry on as the client drains it. The values include NUL, ESC and lone CRs, which a text job
  // would change.
  for (int round = 0; round < 300; ++round) {  // more than a pipe holds
    for (int byte = 0; byte < 256; ++byte) {
      document.push_back(static_cast<char>(byte));
    }
  }
  {
    os::PrintSpooler spooler(settings);
    const int handle = spooler.Open(2);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(spooler.Write(handle, Bytes(document)), static_cast<long>(document.size()));
    spooler.Close(handle);
  }
  EXPECT_EQ(stand_in.Arguments(), "-s\n-d\nlabels\n-o\nraw\n");
  EXPECT_EQ(stand_in.Input(), document);
  ExpectNoChildren();
}

TEST(PrintSpooler, NoJobWithoutAPrinterOrAClient) {
  StandIn stand_in;
  os::PrintSpooler spooler(stand_in.Settings());
  EXPECT_EQ(spooler.Open(2), -1);  // LPT2 has no destination
  EXPECT_EQ(spooler.Open(0), -1);
  EXPECT_EQ(spooler.Open(3), -1);
  os::SpoolerSettings missing = stand_in.Settings();
  missing.client = stand_in.Client("no-such-client");
  os::PrintSpooler without(missing);
  // The failed start is reported by Open itself, so a caller need not write anything to learn of
  // it. The handle used next was never given out: Write refuses it and Close has nothing to wait
  // for.
  EXPECT_EQ(without.Open(1), -1);
  EXPECT_EQ(without.Write(os::kPrintJobHandleBase, Bytes("x")), -1);
  without.Close(os::kPrintJobHandleBase);
  ExpectNoChildren();
}

// A client that stops reading makes the write fail; the viewer's process
// survives the broken pipe and the client is still waited for.
TEST(PrintSpooler, AClientThatGoesAwayDoesNotTakeTheViewerWithIt) {
  StandIn stand_in;
  os::PrintSpooler spooler(stand_in.Settings("gone"));
  const int handle = spooler.Open(1);
  ASSERT_GE(handle, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A write made before the client closes its input would fit in the pipe's buffer and succeed, so
  // the test waits for the marker first. The deadline keeps a client that never starts from
  // hanging the test.
  while (!stand_in.Closed() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(stand_in.Closed());
  EXPECT_EQ(spooler.Write(handle, Bytes("text for nobody")), -1);
  sigset_t pending;
  // A write to a broken pipe raises SIGPIPE, which by default ends the process. One that was
  // blocked and left pending would strike later, when unblocked, so none may remain.
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  spooler.Close(handle);
  ExpectNoChildren();
}

// The viewer's T with printer names on a headless machine that hands its
// printer ports to the spooler, as the terminal does.
TEST(PrintSpooler, TheViewerPrintsThroughIt) {
  StandIn stand_in;
  const std::string document = "Caf\x82 ~#1menu\n\xC4\xC4\xC4\n";
  const auto image = ImageFromText(document);
  // The expected output comes from the text as the image stores it, not from the source string.
  const auto stored = image->Text();
  const std::string stored_text(stored.begin(), stored.end());

  RunConfig config;
  config.host.printers = headless::PrinterRoute::kSpooler;
  config.host.environment = ProcessPath();
  config.host.environment.push_back("FOLIANT_LP=" + stand_in.Client("lp"));
  config.host.environment.push_back("FOLIANT_LPT2=second");
  config.host.environment.push_back("FOLIANT_LPT2_MODE=raw");
  {
    HeadlessRun run(document, "T str:prn Enter", config);
    EXPECT_EQ(stand_in.Arguments(), "-s\n");
    EXPECT_EQ(stand_in.Input(), os::PrintableText(stored));
    EXPECT_TRUE(run.host().printed(1).empty());
  }
  {
    HeadlessRun run(document, "T str:LPT2: Enter", config);
    // The script opens its files with >, so this run's arguments and input replace those of the
    // run before.
    EXPECT_EQ(stand_in.Arguments(), "-s\n-d\nsecond\n-o\nraw\n");
    EXPECT_EQ(stand_in.Input(), stored_text);
  }
  ExpectNoChildren();
}

// A job the spooler does not take, and a port without a printer, are told
// on the status row until a key.
TEST(PrintSpooler, TheViewerSaysWhyAJobFailed) {
  StandIn stand_in;
  RunConfig config;
  config.host.printers = headless::PrinterRoute::kSpooler;
  config.host.environment = ProcessPath();
  config.host.environment.push_back("FOLIANT_LP=" + stand_in.Client("refuses"));
  const struct {
    const char* keys;
    std::string status;
  } cases[] = {
      {"T str:LPT1 Enter", "Cannot write LPT1: the print spooler did not take the job"},
      {"T str:lpt2 Enter", "Cannot write lpt2: FOLIANT_LPT2 names no printer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessRun run("Text\n", c.keys, config);
    EXPECT_EQ(run.Row(24), c.status + std::string(80 - c.status.size(), ' '));
  }
  os::PrintSpooler spooler(stand_in.Settings("refuses"));
  const int handle = spooler.Open(1);
  ASSERT_GE(handle, 0);
  // This client reads the whole job before it exits with 1, so Write succeeds with 4 bytes and the
  // refusal is known only from the exit status, which Close turns into false.
  EXPECT_EQ(spooler.Write(handle, Bytes("text")), 4);
  EXPECT_FALSE(spooler.Close(handle));
  ExpectNoChildren();
}

}  // namespace
}  // namespace foliant::testing
