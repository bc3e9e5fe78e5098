# Turns a file into a C++ source that defines a byte array and its size.
# Called as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... [-DNAMESPACE=...]
#                  [-DRETAIN=ON] -P embed_file.cmake
# NAMESPACE is foliant::cli unless given; RETAIN keeps the array in the
# program even where nothing reads it (the notices that a viewer carries).
if(NOT NAMESPACE)
  set(NAMESPACE foliant::cli)
endif()
set(attributes "")
if(RETAIN)
  set(attributes "[[gnu::used, gnu::retain]] ")
endif()
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT}; do not edit.\n#include <cstddef>\nnamespace ${NAMESPACE} {\nextern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}Size;\n${attributes}const unsigned char ${SYMBOL}[] = {\n${bytes}0x00};\nconst std::size_t ${SYMBOL}Size = ${size};\n}  // namespace ${NAMESPACE}\n")
