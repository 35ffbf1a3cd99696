include(VykBuildSpeed)

# vyk_glob_sources(<var> <folder> [EXCLUDE <subfolders>...]): every .cpp and .c file below
# <folder>, but those below its EXCLUDE subfolders (libraries, test or benchmark programs of
# their own, such as device3d/gl), into <var>.
function(vyk_glob_sources var folder)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  foreach(sub IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${folder}/${sub}/")
  endforeach()
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# vyk_subsystem(<name> [DEPENDS <vyk libs>...] [LIBS <other libs>...] [EXCLUDE <subfolders>...]
#               [NO_UNITY <file>...])
# One static library per subsystem folder, built from every .cpp below the folder except
# those of gen/ folders (programs run at build time) and of the EXCLUDE subfolders (libraries
# of their own, such as device3d/gl). The library is a unity build (see VykBuildSpeed.cmake);
# NO_UNITY files are compiled on their own.
function(vyk_subsystem name)
  cmake_parse_arguments(A "" "" "DEPENDS;LIBS;EXCLUDE;NO_UNITY" ${ARGN})
  vyk_glob_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR} EXCLUDE ${A_EXCLUDE})
  list(FILTER srcs EXCLUDE REGEX "/gen/")
  add_library(vyk_${name} STATIC ${srcs})
  target_include_directories(vyk_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(vyk_${name} PUBLIC ${A_DEPENDS} ${A_LIBS})
  vyk_build_speed(vyk_${name} NO_UNITY ${A_NO_UNITY})
endfunction()
