# VORBEK_SANITIZE=address builds everything with AddressSanitizer and UBSan (no recovery),
# VORBEK_SANITIZE=thread with ThreadSanitizer.
if(VORBEK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(VORBEK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VORBEK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VORBEK_SANITIZE must be '', 'address' or 'thread'")
endif()
