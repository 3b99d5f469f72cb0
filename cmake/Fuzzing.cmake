# VORBEK_FUZZ=ON (clang only) instruments every target for libFuzzer and builds the fuzz
# programs fuzz_<target> beside the replay programs that every build has (see fuzz/).
option(VORBEK_FUZZ "Build the libFuzzer programs (clang only)" OFF)
if(VORBEK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORBEK_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  if(VORBEK_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "VORBEK_FUZZ runs with AddressSanitizer; it cannot be combined with TSan")
  endif()
  # Coverage feedback for the whole program, the fuzzer's own main only where it is linked.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
