# cmake -DFOLDER=<folder> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P VykResourceGen.cmake
# Writes the resource table of the files in FOLDER as C++ byte arrays (see VykResources.cmake).
cmake_minimum_required(VERSION 3.25)
file(GLOB files LIST_DIRECTORIES false "${FOLDER}/*")
list(SORT files)
set(arrays "")
set(entries "")
set(seen "")
set(count 0)
foreach(file IN LISTS files)
  get_filename_component(fname "${file}" NAME)
  if(fname MATCHES "^\\.")
    continue()
  endif()
  string(FIND "${fname}" "." dot)
  if(dot EQUAL -1)
    set(name "${fname}")
  else()
    string(SUBSTRING "${fname}" 0 ${dot} name)
  endif()
  string(TOUPPER "${name}" name)
  if(name MATCHES "[;\"\\\\]")
    message(FATAL_ERROR "Resource file name not allowed: ${file}")
  endif()
  if(name IN_LIST seen)
    message(FATAL_ERROR "Two files of ${FOLDER} give the resource name ${name}")
  endif()
  list(APPEND seen "${name}")

  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  if(size EQUAL 0)
    set(bytes "0")
  else()
    # 32 bytes to a line.
    string(REGEX REPLACE "(................................................................)" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  endif()
  string(APPEND arrays "// ${fname}\nconst uint8_t Res${count}[] = {\n${bytes}};\n")
  string(APPEND entries "    {\"${name}\", Res${count}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()

if(count EQUAL 0)
  set(table "const TResourceEntry* const Entries = nullptr;\n")
else()
  set(table "const TResourceEntry Entries[] = {\n${entries}};\n")
endif()
set(content "// Generated from ${FOLDER}; do not edit.
#include <cstdint>

#include \"foundation/ResourceStream.h\"

namespace {
${arrays}${table}}  // namespace

void ${FUNCTION}() { RegisterResourceTable(Entries, ${count}); }
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
