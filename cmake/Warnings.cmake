# Warning flags for every target of the project (third-party headers come in as system headers).
add_compile_options(-Wall -Wextra -Wpedantic)
if(VORBEK_WERROR)
  add_compile_options(-Werror)
endif()
# g++ 12 reports -Wrestrict inside the standard library's std::string (operator+ with a literal
# in front, insert, assign of a short literal) once those are inlined at -O3: GCC bugs 105329
# and 105651, fixed in g++ 13. Only that warning is turned off, and only for those compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
