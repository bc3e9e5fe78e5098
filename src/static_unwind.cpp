// A program linked statically with glibc starts with crtbeginT.o, whose
// frame_dummy registers the program's whole unwind table with libgcc
// (__register_frame_info); the first exception thrown then sorts every entry
// of it, millions of instructions. The link (foliant_glibc_static_unwind in
// src/CMakeLists.txt) renames crtbeginT's calls to these, which register
// nothing, and adds .eh_frame_hdr, the table sorted when the program is
// linked, which the unwinder finds through _dl_find_object when nothing is
// registered.
extern "C" {

// NOLINTNEXTLINE(readability-identifier-naming)
void __wrap___register_frame_info(const void* /*begin*/, void* /*object*/) {}

// NOLINTNEXTLINE(readability-identifier-naming)
void* __wrap___deregister_frame_info(const void* /*begin*/) {
  return nullptr;
}

}  // extern "C"
