# What keeps the build fast as the code grows; every library (vyk_subsystem), test program
# (vyk_test_suite) and benchmark program gets it without lines of its own.
#
# - Unity builds: the .cpp files of a target are compiled in batches of VYK_UNITY_BATCH_SIZE,
#   one compiler run per batch, so the headers (GoogleTest and the standard library above all)
#   are parsed and instantiated once per batch instead of once per file. File-local helpers
#   therefore need names no other file of the target uses. A file that cannot share a batch is
#   compiled alone: list it after NO_UNITY in vyk_subsystem/vyk_test_suite, or set its source
#   property SKIP_UNITY_BUILD_INCLUSION. Generated sources are always compiled alone.
# - The fastest linker installed (mold, else lld), for the large sanitized programs.
# - Source paths in __FILE__ are made relative to the checkout, so that the compiler cache
#   gives the same result for a clone in another folder (scripts/test sets up ccache).

option(VYK_UNITY_BUILD "Compile the .cpp files of each target in batches (unity build)" ON)
set(VYK_UNITY_BATCH_SIZE 8 CACHE STRING "Most .cpp files in one unity batch")
option(VYK_FAST_LINKER "Link with mold or lld when one is installed" ON)

if(VYK_FAST_LINKER)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" VYK_HAVE_LINKER_${linker})
    if(VYK_HAVE_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

# The same object files whatever folder the checkout is in (ccache's base_dir does the rest).
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

# vyk_build_speed(<target> [NO_UNITY <file>...]): the settings above for <target>. NO_UNITY
# files (paths relative to the calling CMakeLists.txt) are compiled each on their own.
function(vyk_build_speed target)
  cmake_parse_arguments(A "" "" "NO_UNITY" ${ARGN})
  if(A_NO_UNITY)
    set_source_files_properties(${A_NO_UNITY} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(VYK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VYK_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ warns of classes with a base or member from an anonymous namespace when they are
      # not in the main file, which in a batch every .cpp but the batch's own file is.
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    # Sources added later in the same folder (generated tables, resources) are known only at
    # the end of the folder.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _vyk_unity_skip_generated [[${target}]])")
  endif()
endfunction()

# Generated sources (in the build tree) stay out of the batches: their file-local names are
# not made to be unique.
function(_vyk_unity_skip_generated target)
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    get_filename_component(path "${src}" ABSOLUTE)
    string(FIND "${path}" "${PROJECT_BINARY_DIR}/" at)
    if(at EQUAL 0)
      set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
