# VYK_FUZZ: a build of its own (clang only) for the libFuzzer targets under fuzz/. Everything
# is compiled with the fuzzer's coverage hooks and AddressSanitizer/UndefinedBehaviorSanitizer;
# the targets are linked with libFuzzer's main. Never part of the tests:
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DVYK_FUZZ=ON -DVYK_TESTS=OFF
#   cmake --build build/fuzz && build/fuzz/fuzz/fuzz_<name> -max_total_time=60
option(VYK_FUZZ "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
if(VYK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VYK_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
