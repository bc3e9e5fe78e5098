// Printing through a real CUPS server that the test starts for itself: a
// cups-pdf queue on LPT1, whose job must come out as a PDF, and a raw socket
// queue on LPT2, whose listener must receive exactly the document's bytes.
//
// Needs root and Debian's cups, cups-client and printer-driver-cups-pdf. The
// server runs from a private folder and listens only on a socket there; the
// one file placed outside it is cups-pdf's per-queue settings in /etc/cups
// (cups-pdf reads them from nowhere else), removed at the end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/test_support.h"

// The test starts a private cupsd, adds one queue of each kind, drives a headless viewer run that
// prints to both, then checks what came out at the far ends. CupsServer owns the folder, the
// server process and the settings files, and its destructor undoes them. SocketPrinter receives on
// a thread of its own and hands its bytes over through an atomic flag. Order matters: the server
// must answer before queues are added, and the socket printer must exist before its queue, whose
// address needs the port. Other processes and the thread show their progress only by polling,
// hence PollUntil.
extern char** environ;

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr auto kStartTimeout = std::chrono::seconds(30);
// One budget for both jobs: the test takes a single deadline from it, so time spent waiting for
// the PDF is no longer there for the raw job.
constexpr auto kJobTimeout = std::chrono::seconds(75);

// A file that cannot be opened reads as an empty string, so callers may ask for logs that do not
// exist yet.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The condition is tried before the clock is looked at, so it runs at least once and can still
// succeed when the deadline has already passed.
template <typename Condition>
bool PollUntil(Clock::time_point deadline, Condition condition) {
  while (!condition()) {
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A cupsd of our own, in a private folder, listening on a socket there.
class CupsServer {
 public:
  CupsServer() {
    // A writable array, because mkdtemp puts the chosen name over the X's in place.
    char name[] = "/tmp/foliant-cups-XXXXXX";
    dir_ = mkdtemp(name);
    // The filters run as lp and must reach the spool below this folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "pdf"}) {
      fs::create_directories(dir_ / sub);
    }
    // The conf folder has to exist by now: an ofstream creates files but no folders.
    WriteConfiguration();
  }
  // A copy would stop the same process and delete the same folder a second time.
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;
  ~CupsServer() {
    // The server goes first, so that it is not writing into the folder while it is being removed.
    // The error codes keep a failed removal from throwing out of the destructor.
    Stop();
    std::error_code ignored;
    for (const fs::path& file : outside_files_) {
      fs::remove(file, ignored);
    }
    fs::remove_all(dir_, ignored);
  }

  std::string socket() const { return (dir_ / "cups.sock").string(); }
  fs::path pdf_folder() const { return dir_ / "pdf"; }

  // Starts cupsd in the foreground and waits until it answers.
  bool Start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir_ / "cupsd.out").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so standard output is already the file when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // With -f cupsd stays in the foreground, so pid_ is the server itself and not a parent that
    // exits at once.
    std::vector<std::string> arguments = {
        kCupsd, "-f", "-c", Conf("cupsd.conf"), "-s", Conf("cups-files.conf")};
    // The pointers lead into the strings of arguments, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, kCupsd, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, and pid_ cannot be relied on after a failure.
    if (error != 0) {
      pid_ = -1;
      return false;
    }
    // A server that exits early, say over its configuration, ends the wait at once instead of
    // using up the 30 seconds; the last Running() tells that case from a real answer.
    return PollUntil(Clock::now() + kStartTimeout, [&] { return !Running() || Answers(); }) &&
           Running();
  }

  // lpstat -r ends with status 0 either way; only its words tell.
  bool Answers() const {
    // The pipeline's status is grep's, and -x wants the whole line, so "scheduler is not running"
    // does not match.
    const std::string line =
        "CUPS_SERVER='" + socket() + "' lpstat -r 2>/dev/null | grep -qx 'scheduler is running'";
    return std::system(line.c_str()) == 0;
  }

  // Runs a CUPS client command against this server.
  bool Client(const std::string& command) const {
    // The command goes into a shell line unquoted, so it must be made of shell-safe words. Output
    // is appended, which keeps the messages of earlier commands for Diagnostics.
    const std::string line = "CUPS_SERVER='" + socket() + "' " + command + " >>'" +
                             (dir_ / "log/clients").string() + "' 2>&1";
    return std::system(line.c_str()) == 0;
  }

  // A cups-pdf queue whose PDF files land in pdf_folder().
  bool AddPdfQueue(const std::string& queue) {
    const fs::path settings = fs::path("/etc/cups") / ("cups-pdf-" + queue + ".conf");
    // Noted before the file is written, so the destructor removes it even if a later step fails.
    outside_files_.push_back(settings);
    // The temporary stream closes at the end of this statement, so the settings are complete
    // before lpadmin runs.
    std::ofstream(settings) << "Out " << pdf_folder().string() << "\nAnonDirName "
                            << pdf_folder().string() << "\nSpool " << (dir_ / "pdf-spool").string()
                            << "\nLog " << (dir_ / "log").string() << "\nGrp lp\n";
    return fs::exists(settings) &&
           Client("lpadmin -p " + queue + " -E -v cups-pdf:/" + queue + " -P " + kPdfPpd);
  }

  // No PPD is given, unlike for the PDF queue, so CUPS has no driver to convert the job with.
  bool AddSocketQueue(const std::string& queue, int port) {
    return Client("lpadmin -p " + queue + " -E -v socket://127.0.0.1:" + std::to_string(port));
  }

  std::string Diagnostics() const {
    std::string log = ReadText(dir_ / "log/error_log");
    // The debug log grows long and its newest entries are last: of 10000 bytes, those from 4000 on
    // are kept.
    if (log.size() > 6000) {
      log = log.substr(log.size() - 6000);
    }
    return "cupsd output:\n" + ReadText(dir_ / "cupsd.out") + "\nclients:\n" +
           ReadText(dir_ / "log/clients") + "\nend of error_log:\n" + log;
  }

 private:
  std::string Conf(const char* name) const { return (dir_ / "conf" / name).string(); }

  void WriteConfiguration() const {
    std::ofstream(Conf("cupsd.conf")) << "LogLevel debug\n"
                                      << "Listen " << socket() << "\n"
                                      << "Browsing No\nWebInterface No\nDefaultAuthType None\n"
                                      << "<Location />\n  Order allow,deny\n  Allow all\n"
                                      << "</Location>\n<Policy default>\n  <Limit All>\n"
                                      << "    Order deny,allow\n    Allow all\n  </Limit>\n"
                                      << "</Policy>\n";
    const std::string d = dir_.string();
    std::ofstream(Conf("cups-files.conf"))
        << "ServerRoot " << d << "/conf\nRequestRoot " << d << "/spool\nTempDir " << d
        << "/spool/tmp\nCacheDir " << d << "/cache\nStateDir " << d << "/state\nAccessLog " << d
        << "/log/access_log\nErrorLog " << d << "/log/error_log\nPageLog " << d
        << "/log/page_log\nPrintcap " << d << "/state/printcap\n"
        << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
        << "User lp\nGroup lp\nSystemGroup root\nFileDevice No\n";
  }

  // While the child lives, waitpid with WNOHANG returns 0. Once it has exited, this call reaps it
  // and forgets the pid, which the system may then give to another process.
  bool Running() {
    if (pid_ < 0) {
      return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void Stop() {
    if (!Running()) {
      return;
    }
    kill(pid_, SIGTERM);
    // Running() does the reaping during this wait, so pid_ is already -1 if it succeeds; only
    // after SIGKILL is a blocking waitpid needed.
    if (!PollUntil(Clock::now() + std::chrono::seconds(20), [&] { return !Running(); })) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  fs::path dir_;
  pid_t pid_ = -1;
  std::vector<fs::path> outside_files_;
};

// A printer on a loopback socket: takes one connection and keeps every byte
// until the sender closes it.
class SocketPrinter {
 public:
  SocketPrinter() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The address still has port 0, so the kernel picks a free one and getsockname tells which. If
    // a step fails, port_ stays 0, which ends the thread at once and fails the test's check.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
    // Started last, since the thread reads listener_ and port_ without a lock.
    thread_ = std::thread([this] { Receive(); });
  }
  SocketPrinter(const SocketPrinter&) = delete;
  SocketPrinter& operator=(const SocketPrinter&) = delete;
  ~SocketPrinter() {
    // The flag ends the thread's polling within about 100 ms; the listener is closed only after
    // the join, when nobody polls it any more.
    stop_ = true;
    thread_.join();
    close(listener_);
  }

  int port() const { return port_; }
  bool done() const { return done_; }
  // Only to be read once done() holds.
  const std::string& received() const { return received_; }

 private:
  // Waits in short steps so that the destructor can always end the thread.
  bool WaitReadable(int descriptor) {
    pollfd ready{descriptor, POLLIN, 0};
    while (!stop_) {
      // A closed connection also counts as ready, and recv then returns 0. A timeout or an
      // interrupted poll just goes round again.
      if (poll(&ready, 1, 100) > 0) {
        return true;
      }
    }
    return false;
  }

  void Receive() {
    if (port_ == 0 || !WaitReadable(listener_)) {
      return;
    }
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      return;
    }
    char buffer[8192];
    while (WaitReadable(connection)) {
      const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
      if (count <= 0) {
        break;
      }
      received_.append(buffer, static_cast<std::size_t>(count));
    }
    close(connection);
    // Set after the last append: a reader that sees true through the atomic also sees all the
    // bytes in received_.
    done_ = true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::string received_;
  std::atomic<bool> done_ = false;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The first finished PDF in the folder, or nothing yet.
std::string FinishedPdf(const fs::path& folder) {
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string content = ReadText(entry.path());
    // The end marker must lie in the last 64 bytes, so a file still being written is passed over:
    // for 1000 bytes the search starts at 936, for 40 bytes at 0.
    const std::size_t tail = content.size() > 64 ? content.size() - 64 : 0;
    if (content.starts_with("%PDF") && content.find("%%EOF", tail) != std::string::npos) {
      return content;
    }
  }
  return {};
}

TEST(CupsPrinting, Lpt1AsPdfAndLpt2RawOnARealServer) {
  // Without cupsd the test is skipped; with it, any other missing piece is a failure.
  if (access(kCupsd, X_OK) != 0) {
    GTEST_SKIP() << "cupsd is not installed; install Debian's cups, cups-client and "
                    "printer-driver-cups-pdf to run this test";
  }
  ASSERT_EQ(geteuid(), 0u) << "this test starts cupsd and the cups-pdf backend, which need root";
  ASSERT_EQ(access(kPdfBackend, F_OK), 0) << "the cups-pdf backend is missing: install "
                                             "printer-driver-cups-pdf";
  ASSERT_EQ(access(kPdfPpd, R_OK), 0) << "the cups-pdf PPD is missing: install "
                                         "printer-driver-cups-pdf";
  ASSERT_EQ(access("/etc/cups", W_OK), 0) << "cups-pdf's settings go to /etc/cups";

  CupsServer server;
  ASSERT_TRUE(server.Start()) << server.Diagnostics();
  SocketPrinter printer;
  ASSERT_NE(printer.port(), 0);
  // The pid keeps the queue names, and so the settings file in /etc/cups, apart from those of
  // another run at the same time.
  const std::string id = std::to_string(getpid());
  const std::string pdf_queue = "foliant-pdf-" + id;
  const std::string raw_queue = "foliant-raw-" + id;
  ASSERT_TRUE(server.AddPdfQueue(pdf_queue)) << server.Diagnostics();
  ASSERT_TRUE(server.AddSocketQueue(raw_queue, printer.port())) << server.Diagnostics();

  // A hex escape takes in every hex digit that follows, so text placed right after one must not
  // begin with 0-9 or a-f.
  const std::string document =
      "Foliant printing test\nCaf\x82 \xC9\xCD\xCD\xBB ~#1label ~~tilde\n\xB0\xB1\xB2\n";
  RunConfig config;
  config.host.printers = headless::PrinterRoute::kSpooler;
  const char* path = std::getenv("PATH");
  config.host.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
                             "CUPS_SERVER=" + server.socket(), "FOLIANT_LPT1=" + pdf_queue,
                             "FOLIANT_LPT2=" + raw_queue, "FOLIANT_LPT2_MODE=raw"};
  // The second port is typed in lower case with a colon, so that spelling must lead to LPT2 as
  // well.
  HeadlessRun run(document, "T str:LPT1 Enter T Home str:lpt2: Enter", config);
  EXPECT_EQ(run.Text(1, 0, 7), "Foliant");

  const auto deadline = Clock::now() + kJobTimeout;
  EXPECT_TRUE(PollUntil(deadline, [&] { return !FinishedPdf(server.pdf_folder()).empty(); }))
      << "no PDF from the cups-pdf queue\n"
      << server.Diagnostics();
  // A missing PDF above still lets the raw job be checked, but this has to stop the test:
  // received() may not be read before done() holds.
  ASSERT_TRUE(PollUntil(deadline, [&] { return printer.done(); }))
      << "the socket printer got no complete job\n"
      << server.Diagnostics();
  const auto image = ImageFromText(document);
  const auto stored = image->Text();
  EXPECT_EQ(printer.received(), std::string(stored.begin(), stored.end()));
}

}  // namespace
}  // namespace foliant::testing
