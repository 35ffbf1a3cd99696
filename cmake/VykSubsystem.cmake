include(VykBuildSpeed)

# vyk_subsystem(<name> [DEPENDS <vyk libs>...] [LIBS <other libs>...] [EXCLUDE <subfolders>...]
#               [NO_UNITY <file>...])
# One static library per subsystem folder, built from every .cpp below the folder except
# those of gen/ folders (programs run at build time) and of the EXCLUDE subfolders (libraries
# of their own, such as device3d/gl). The library is a unity build (see VykBuildSpeed.cmake);
# NO_UNITY files are compiled on their own.
function(vyk_subsystem name)
  cmake_parse_arguments(A "" "" "DEPENDS;LIBS;EXCLUDE;NO_UNITY" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/gen/")
  foreach(sub IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  add_library(vyk_${name} STATIC ${srcs})
  target_include_directories(vyk_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(vyk_${name} PUBLIC ${A_DEPENDS} ${A_LIBS})
  vyk_build_speed(vyk_${name} NO_UNITY ${A_NO_UNITY})
endfunction()
