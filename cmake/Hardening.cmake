# Hardening flags for every target of the project.
#
# Always: stack protector for functions with arrays or address-taken locals, libstdc++'s cheap
# precondition checks (operator[] bounds, front() on empty, ...) and the stricter format checks.
# Optimised builds without a sanitizer also get glibc's object-size checks at level 3
# (_FORTIFY_SOURCE needs optimisation, and it hides calls from the sanitizers' interceptors).
add_compile_options(-fstack-protector-strong -Wformat=2)
add_compile_definitions(_GLIBCXX_ASSERTIONS)
if(VORBEK_SANITIZE STREQUAL "" AND NOT VORBEK_FUZZ)
  # -U first: a toolchain that already defines a lower level would otherwise warn on redefinition.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
