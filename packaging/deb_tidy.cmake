# Run by CPack once the files are staged, before it builds the package: what Debian's own tools
# would do to them. Executables lose their symbols and the .comment and .note sections, as
# dh_strip does; manual pages are compressed with gzip -9n (no name or time stamp inside, so
# every build gives the same bytes).
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT CPACK_BANDROLL_STRIP)
  message(FATAL_ERROR "no strip program was found when the build was configured")
endif()

# tidy_each(WHAT PATTERN COMMAND...): runs COMMAND with each staged file matching PATTERN last;
# finding none means the install rules changed, and stops the package.
function(tidy_each what pattern)
  file(GLOB_RECURSE files "${staged}/${pattern}")
  if(NOT files)
    message(FATAL_ERROR "no ${what} staged under ${staged}")
  endif()
  foreach(file ${files})
    execute_process(COMMAND ${ARGN} "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot tidy ${file}")
    endif()
  endforeach()
endfunction()

tidy_each(program "*/bin/*" "${CPACK_BANDROLL_STRIP}" --remove-section=.comment
          --remove-section=.note)
tidy_each("private library" "*/lib/*/bandroll/*.so" "${CPACK_BANDROLL_STRIP}" --strip-unneeded
          --remove-section=.comment --remove-section=.note)
tidy_each("manual page" "*/share/man/man*/*.[1-9]" gzip -9nf)
