# vyk_add_resources(<target> <folder> [FUNCTION <name>])
# Compiles every file directly in <folder> (names starting with "." skipped) into <target> as
# a data resource: a source generated into the build tree holds the bytes and a function
# `void <name>()` (default RegisterResources_<target>) that registers the table with
# RegisterResourceTable (foundation/ResourceStream.h). The resource's name is the file name up
# to its first ".", in upper case ("logo.png" is "LOGO"); two files giving one name are an
# error. Call it in the folder that defines <target>, and call the function at start-up.
function(vyk_add_resources target folder)
  cmake_parse_arguments(A "" "FUNCTION" "" ${ARGN})
  if(NOT A_FUNCTION)
    string(MAKE_C_IDENTIFIER "RegisterResources_${target}" A_FUNCTION)
  endif()
  get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VykResourceGen.cmake")
  set(out "${PROJECT_BINARY_DIR}/generated/resources/${A_FUNCTION}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${folder}" "-DOUTPUT=${out}" "-DFUNCTION=${A_FUNCTION}" -P "${script}"
    DEPENDS ${files} "${script}"
    COMMENT "Compiling the resources of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
