// The operating system's services on Windows, tested on Windows' own terms:
// built with mingw-w64 and run under wine (the windows_in_wine test).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/pc_clock.h"
#include "os/process_environment.h"
#include "os/windows_api.h"
#include "os/windows_child_process.h"
#include "os/windows_files.h"
#include "os/windows_printer.h"
#include "os/windows_text.h"

namespace foliant::os {
namespace {

// A folder of the test's own under the temporary folder, removed with all
// it holds.
class Folder {
 public:
  // Tries names with a rising attempt number until one can be created. CreateDirectoryW fails on a
  // name that already exists, so the folder starts out empty and tests can compare Names() with a
  // complete list.
  Folder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, base);
    for (int attempt = 0; path_.empty(); ++attempt) {
      // GetTempPathW ends its result with a backslash, so no separator is added here.
      std::wstring candidate = std::wstring(base) + L"foliant-test-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(attempt);
      if (CreateDirectoryW(candidate.c_str(), nullptr)) {
        path_ = candidate;
      }
    }
  }
  // The tests declare their Folder ahead of their WindowsFiles, so it is destroyed last, after the
  // writer has let go of any file in it.
  ~Folder() { Remove(path_); }
  // A copy would remove the same folder a second time, while the other object might still be using
  // it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
  // The same path in UTF-8, for the functions under test that take narrow strings; File() serves
  // the direct Win32 calls.
  std::string Utf8File(const std::wstring& name) const { return Utf8FromWide(File(name)); }

  // The names in the folder, sorted.
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      return names;
    }
    // FindFirstFileW has already delivered the first entry, so the body runs before FindNextFileW
    // is asked for another.
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") {
        names.push_back(name);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The order of enumeration depends on the file system, and the tests compare against fixed
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // Empties the folder depth first, because RemoveDirectoryW only takes an empty one.
  static void Remove(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
          // In a do-while loop this still evaluates the condition, so the search moves on. Without
          // the skip, "." would recurse into the same folder without end.
          continue;
        }
        const std::wstring inner = path + L"\\" + name;
        // DeleteFileW refuses a read-only file, and RefusalsSayWhy leaves one behind. The
        // attributes in `found` were read earlier, so the folder check below is unaffected.
        SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          Remove(inner);
        } else {
          DeleteFileW(inner.c_str());
        }
      } while (FindNextFileW(search, &found));
      // Closed before the folder is removed, since an open search handle can keep it in place.
      FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
  }

  std::wstring path_;
};

// Returns void because ASSERT_NE needs that; a failure leaves only this helper, and the calling
// test goes on.
void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// A file that cannot be opened reads as "(missing)", which keeps it apart from an empty one. Only
// reading is shared, so opening also fails while another handle has the file open for writing.
std::string ReadWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "(missing)";
  }
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with zero bytes, so the count has to end the loop as
  // well.
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return bytes;
}

// A view, not a copy: the string must outlive its use. A temporary made from a literal lasts until
// the end of the calling expression, which is enough for Write().
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(WindowsFiles, NewFileComesThroughATemporaryBesideIt) {
  Folder folder;
  WindowsFiles files;
  const int handle = files.Create(folder.Utf8File(L"out.txt"));
  ASSERT_GE(handle, 0) << files.error();
  EXPECT_EQ(files.Write(handle, Bytes("one\r\ntwo\r\n")), 10);
  const std::vector<std::wstring> during = folder.Names();
  ASSERT_EQ(during.size(), 1U);
  // rfind from position 0 can only match at the start, so this checks the prefix and leaves the
  // rest of the temporary's name open.
  EXPECT_EQ(during[0].rfind(L".out.txt.foliant-", 0), 0U);
  ASSERT_TRUE(files.Close(handle)) << files.error();
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"out.txt"});
  EXPECT_EQ(ReadWholeFile(folder.File(L"out.txt")), "one\r\ntwo\r\n");
}

TEST(WindowsFiles, ExistingFileIsReplacedOnlyWhenTheWriteIsComplete) {
  Folder folder;
  WriteWholeFile(folder.File(L"old.txt"), "the old contents, longer than the new");
  WindowsFiles files;
  const int handle = files.Create(folder.Utf8File(L"old.txt"));
  ASSERT_GE(handle, 0) << files.error();
  files.Write(handle, Bytes("new"));
  // Before Close the old name still has its old bytes. The old text is longer on purpose of the
  // check after Close: writing in place without truncating would leave "new old contents, longer
  // than the new".
  EXPECT_EQ(ReadWholeFile(folder.File(L"old.txt")), "the old contents, longer than the new");
  ASSERT_TRUE(files.Close(handle)) << files.error();
  EXPECT_EQ(ReadWholeFile(folder.File(L"old.txt")), "new");
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"old.txt"});
}

TEST(WindowsFiles, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
  Folder folder;
  WriteWholeFile(folder.File(L"kept.txt"), "as it was");
  {
    // The inner scope destroys the writer with its handle still open, so the checks below see what
    // its destructor leaves.
    WindowsFiles files;
    ASSERT_GE(files.Create(folder.Utf8File(L"kept.txt")), 0) << files.error();
  }
  EXPECT_EQ(ReadWholeFile(folder.File(L"kept.txt")), "as it was");
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"kept.txt"});
}

// Every refusal names its reason, writes nothing and leaves nothing behind.
TEST(WindowsFiles, RefusalsSayWhy) {
  Folder folder;
  CreateDirectoryW(folder.File(L"sub").c_str(), nullptr);
  WriteWholeFile(folder.File(L"read-only.txt"), "read only");
  SetFileAttributesW(folder.File(L"read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteWholeFile(folder.File(L"shown.img"), "the document");
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  } cases[] = {
      {"a folder", folder.Utf8File(L"sub"), "it is a folder"},
      {"read-only", folder.Utf8File(L"read-only.txt"), SystemErrorText(ERROR_ACCESS_DENIED)},
      {"kept", folder.Utf8File(L"shown.img"), "it is the document being shown"},
      {"missing folder", folder.Utf8File(L"none\\x.txt"), SystemErrorText(ERROR_PATH_NOT_FOUND)},
  };
  // The second string describes the protected file and shows up in the refusal as "it is the
  // document being shown".
  WindowsFiles files({{folder.Utf8File(L"shown.img"), "the document being shown"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.Create(c.path), -1);
    EXPECT_EQ(files.error(), c.reason);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::wstring>{L"read-only.txt", L"shown.img", L"sub"}));
  EXPECT_EQ(ReadWholeFile(folder.File(L"read-only.txt")), "read only");
  EXPECT_EQ(ReadWholeFile(folder.File(L"shown.img")), "the document");
  // The table compares reasons with SystemErrorText itself, so two empty texts would match there;
  // this rules that out.
  EXPECT_FALSE(SystemErrorText(ERROR_ACCESS_DENIED).empty());
  EXPECT_NE(SystemErrorText(ERROR_ACCESS_DENIED).back(), '.');
}

// DOS file names are code page 437: a byte from 80h on is its glyph.
TEST(WindowsFiles, DosNamesAreCodePage437) {
  Folder folder;
  WindowsFiles files;
  // The hex escape stops at the dot, giving the single byte 82h, which is é in code page 437 and
  // so U+00E9 in the name on disk.
  const int handle = files.Create(folder.Utf8File(L"caf") + "\x82.txt");
  ASSERT_GE(handle, 0) << files.error();
  ASSERT_TRUE(files.Close(handle)) << files.error();
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"caf\u00E9.txt"});
}

TEST(WindowsFiles, DevicesAreWrittenDirectly) {
  WindowsFiles files;
  const int handle = files.Create("NUL");
  ASSERT_GE(handle, 0) << files.error();
  // NUL discards the data but the full count of 4 is still reported.
  EXPECT_EQ(files.Write(handle, Bytes("gone")), 4);
  EXPECT_TRUE(files.Close(handle)) << files.error();
}

TEST(WindowsPrinter, APrinterThatIsNotThereSaysSo) {
  WindowsPrinter printer({"FOLIANT_LPT2=No Such Printer"});
  EXPECT_EQ(printer.Open(2), -1);
  // Only the prefix is compared, as the reason after it comes from the system.
  EXPECT_EQ(printer.error().rfind("printer No Such Printer: ", 0), 0U) << printer.error();
}

TEST(WindowsPrinter, TextKeepsTheControlsAPrinterActsOn) {
  const std::string bytes = "A\tb\r\n\x0C\x01";
  // The smiley of 01h has no form in the ANSI code pages: a stand-in.
  const std::string text = PrinterText(Bytes(bytes));
  EXPECT_EQ(text.substr(0, 6), "A\tb\r\n\x0C");
  // Six bytes pass unchanged (A, tab, b, CR, LF, form feed), and 01h adds exactly one character;
  // which one is not checked.
  EXPECT_EQ(text.size(), 7U);
}

TEST(WindowsEnvironment, VariablesComeInUtf8) {
  SetEnvironmentVariableW(L"FOLIANT_TEST_\u00C9", L"caf\u00E9");
  const std::vector<std::string> environment = ProcessEnvironment();
  // Name and value are both converted: U+00C9 becomes C3 89 and U+00E9 becomes C3 A9.
  EXPECT_NE(std::find(environment.begin(), environment.end(), "FOLIANT_TEST_\xC3\x89=caf\xC3\xA9"),
            environment.end());
  EXPECT_EQ(EnvironmentValue("FOLIANT_TEST_\xC3\x89"), "caf\xC3\xA9");
  EXPECT_EQ(EnvironmentValue("FOLIANT_NOT_SET"), "");
  const std::string program = RunningExecutablePath();
  EXPECT_EQ(program.substr(program.size() - 4), ".exe");
}

TEST(WindowsChild, CommandLineQuotesTheProgramAndPassesTheArgumentsAsTheyStand) {
  // Only the program is quoted. The arguments are joined by spaces with their inner quotes
  // untouched, because cmd.exe with /s strips just the first and last quote, leaving dir "a b" to
  // run.
  EXPECT_EQ(CommandLineOf("C:\\windows\\system32\\cmd.exe", {"/s", "/c", "\"dir \"a b\"\""}),
            L"\"C:\\windows\\system32\\cmd.exe\" /s /c \"dir \"a b\"\"");
  // A quote inside the program's name would end its quoting early; this and an empty name give an
  // empty command line.
  EXPECT_EQ(CommandLineOf("C:\\a\"b.exe", {}), L"");
  EXPECT_EQ(CommandLineOf("", {"x"}), L"");
}

TEST(WindowsChild, RunsOnTheStreamsItIsGiven) {
  Folder folder;
  HANDLE output = CreateFileW(folder.File(L"out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  const std::string interpreter = EnvironmentValue("COMSPEC");
  EXPECT_EQ(RunChildOnConsole(interpreter, {"/s", "/c", "\"echo \"quoted\" & echo two\""},
                              {GetStdHandle(STD_INPUT_HANDLE), output}),
            platform::ExecOutcome::kRan);
  CloseHandle(output);
  // After cmd.exe strips the outer quotes, the first echo also prints the space before the
  // ampersand, hence the blank ahead of the line end. The output handle had to be closed first, or
  // ReadWholeFile could not open the file.
  EXPECT_EQ(ReadWholeFile(folder.File(L"out.txt")), "\"quoted\" \r\ntwo\r\n");
  EXPECT_EQ(RunChildOnConsole(folder.Utf8File(L"missing.exe"), {}, {nullptr, nullptr}),
            platform::ExecOutcome::kNotStarted);
}

TEST(WindowsClock, FollowsTheLocalTimeOfDay) {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  // Read before the clock under test, so the difference is normally 0 to 2 seconds. Across
  // midnight, 86399 expected against 0 read gives 86399, which the second condition accepts.
  const int64_t expected_seconds = (local.wHour * 60 + local.wMinute) * 60 + local.wSecond;
  const int64_t seconds = MicrosecondsSinceLocalMidnight() / 1'000'000;
  // The two readings are a moment apart (and midnight may come between them).
  EXPECT_TRUE((seconds - expected_seconds <= 2 && seconds - expected_seconds >= 0) ||
              expected_seconds - seconds > 86'000)
      << seconds << " " << expected_seconds;
}

}  // namespace
}  // namespace foliant::os
