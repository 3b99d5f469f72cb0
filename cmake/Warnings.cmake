# Warning flags for every target of the project (third-party headers come in as system headers).
add_compile_options(-Wall -Wextra -Wpedantic)
if(VORBEK_WERROR)
  add_compile_options(-Werror)
endif()
