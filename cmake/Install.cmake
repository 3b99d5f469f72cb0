# cmake --install lays out a ready client folder under the prefix:
#   vesk_pc_lancher, vorbekLoader   side by side (the launcher starts the loader from its folder)
#   res/                            the loader's pictures
#   setting.ini.template            the commented settings; copied to setting.ini by the operator
#   vesk_pc_lancher.desktop         a desktop entry for the launcher
# and the operator's tools (vorbek-pack, vorbek-update) in tools/.
foreach(program vesk_pc_lancher vorbekLoader)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
foreach(tool vorbek-pack vorbek-update)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION tools)
  endif()
endforeach()

# The pictures are copied beside the built loader (bin/res) by the loader's build.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/res/ DESTINATION res OPTIONAL FILES_MATCHING PATTERN "*.png")
install(FILES ${PROJECT_SOURCE_DIR}/dist/setting.ini.template DESTINATION .)

# The desktop entry names the installed launcher, so it is written at install time (this
# honours --prefix and DESTDIR).
install(CODE "
  set(client_dir \"\${CMAKE_INSTALL_PREFIX}\")
  file(READ \"${PROJECT_SOURCE_DIR}/dist/vesk_pc_lancher.desktop.in\" entry)
  string(REPLACE \"@CLIENT_DIR@\" \"\${client_dir}\" entry \"\${entry}\")
  file(WRITE \"\$ENV{DESTDIR}\${client_dir}/vesk_pc_lancher.desktop\" \"\${entry}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${client_dir}/vesk_pc_lancher.desktop\")
")
