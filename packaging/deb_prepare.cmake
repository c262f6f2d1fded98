# Run by CPack over its staging folder before the .deb is made: manual pages
# and the changelog compressed with gzip -9n (no name or time stored, so the
# package is the same for the same sources).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(dir IN LISTS staged)
  if(IS_DIRECTORY "${dir}" AND dir MATCHES "/share/man/man1$")
    file(GLOB pages "${dir}/*.1")
    foreach(page IN LISTS pages)
      execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
  if(IS_DIRECTORY "${dir}" AND dir MATCHES "/share/doc/tavo$")
    configure_file("${CPACK_TAVO_CHANGELOG}" "${dir}/changelog" COPYONLY)
    execute_process(COMMAND gzip -9nf "${dir}/changelog" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
