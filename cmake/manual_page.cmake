# A manual page is installed compressed, as Debian's policy wants it (man reads it either way):
# gzip -n leaves the name and time out, so that the same page always packs to the same bytes.
find_program(VOT_GZIP gzip REQUIRED)
function(vot_compressed_manual_page page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
  set(packed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${VOT_GZIP} -9 -n -c ${page} > ${packed}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}")
  add_custom_target(manual_page_${name} ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION share/man/man${section})
endfunction()
