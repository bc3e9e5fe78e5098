// What Debian's libstdc++.a and libgcc_eh.a, built for glibc, ask of the C
// library beyond what musl has; linked into the programs of a musl build
// (cmake/musl/toolchain.cmake) and nowhere else.
#include <elf.h>
#include <sys/auxv.h>
#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {

// libstdc++ reads it to skip atomic operations in a program of one thread;
// 0 keeps them, which is right whatever the program does.
char __libc_single_threaded = 0;  // NOLINT(readability-identifier-naming)

// std::random_device takes its numbers from here (glibc 2.36 has it; musl
// 1.2.3 has getrandom).
uint32_t arc4random() {
  uint32_t value = 0;
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
  }
  return value;
}

// glibc's description of the loaded object that holds an address, as its
// <dlfcn.h> lays it out on x86-64 and AArch64.
struct dl_find_object {                 // NOLINT(readability-identifier-naming)
  unsigned long long dlfo_flags;        // NOLINT(readability-identifier-naming)
  void* dlfo_map_start;                 // NOLINT(readability-identifier-naming)
  void* dlfo_map_end;                   // NOLINT(readability-identifier-naming)
  void* dlfo_link_map;                  // NOLINT(readability-identifier-naming)
  void* dlfo_eh_frame;                  // NOLINT(readability-identifier-naming)
  unsigned long long dlfo_reserved[7];  // NOLINT(readability-identifier-naming)
};

// The unwinder asks for the unwind table of the code at `pc`: the program's
// own, found through its program headers (a static program linked to fixed
// addresses, whose table --eh-frame-hdr sorted when it was linked), so that
// throwing an exception sorts nothing.
int _dl_find_object(void* pc, dl_find_object* result) {  // NOLINT(readability-identifier-naming)
  const auto* headers = reinterpret_cast<const Elf64_Phdr*>(getauxval(AT_PHDR));
  const unsigned long count = getauxval(AT_PHNUM);
  const auto address = reinterpret_cast<uintptr_t>(pc);
  const Elf64_Phdr* holder = nullptr;
  const Elf64_Phdr* table = nullptr;
  for (unsigned long i = 0; headers != nullptr && i < count; ++i) {
    const Elf64_Phdr& header = headers[i];
    if (header.p_type == PT_LOAD && address >= header.p_vaddr &&
        address - header.p_vaddr < header.p_memsz) {
      holder = &header;
    } else if (header.p_type == PT_GNU_EH_FRAME) {
      table = &header;
    }
  }
  if (holder == nullptr || table == nullptr) {
    return -1;
  }
  *result = {};
  result->dlfo_map_start = reinterpret_cast<void*>(holder->p_vaddr);
  result->dlfo_map_end = reinterpret_cast<void*>(holder->p_vaddr + holder->p_memsz);
  result->dlfo_eh_frame = reinterpret_cast<void*>(table->p_vaddr);
  return 0;
}

}  // extern "C"

// The standard library's own errors (memory exhausted, a string too long,
// an index out of range) are caught nowhere in the viewer: they end it, as
// std::terminate would, with one line. Given here, they keep libstdc++'s
// versions out of the program, and with them its copy-on-write strings and
// exception classes; the terminate handler keeps out its demangler.
// The terminal host gives the terminal back on the abort's SIGABRT.
namespace {

[[noreturn]] void Abort(const char* what, const char* detail) {
  std::fprintf(stderr, "foliant: internal error: %s%s%s\n", what, detail != nullptr ? ": " : "",
               detail != nullptr ? detail : "");
  std::abort();
}

}  // namespace

// NOLINTBEGIN(readability-identifier-naming)
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  Abort("an exception was not caught", nullptr);
}
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() {
  Abort("bad exception", nullptr);
}
void __throw_bad_alloc() {
  Abort("out of memory", nullptr);
}
void __throw_bad_array_new_length() {
  Abort("bad array length", nullptr);
}
void __throw_bad_cast() {
  Abort("bad cast", nullptr);
}
void __throw_bad_typeid() {
  Abort("bad typeid", nullptr);
}
void __throw_logic_error(const char* what) {
  Abort("logic error", what);
}
void __throw_domain_error(const char* what) {
  Abort("domain error", what);
}
void __throw_invalid_argument(const char* what) {
  Abort("invalid argument", what);
}
void __throw_length_error(const char* what) {
  Abort("length error", what);
}
void __throw_out_of_range(const char* what) {
  Abort("out of range", what);
}
void __throw_out_of_range_fmt(const char* what, ...) {
  Abort("out of range", what);
}
void __throw_runtime_error(const char* what) {
  Abort("runtime error", what);
}
void __throw_range_error(const char* what) {
  Abort("range error", what);
}
void __throw_overflow_error(const char* what) {
  Abort("overflow", what);
}
void __throw_underflow_error(const char* what) {
  Abort("underflow", what);
}
}  // namespace std
// NOLINTEND(readability-identifier-naming)
