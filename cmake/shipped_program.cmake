# zorvo_ship_program(target): what a shipped Windows program gets after linking. In release builds its
# debug information and symbols go to <program>.debug beside it (named in the program for a debugger)
# and the program itself is stripped: every package carries a copy of the installer. With
# ZORVO_SIGN_COMMAND set, the program is then signed by that command, {file} standing for the program.
set(ZORVO_SIGN_COMMAND "" CACHE STRING "Command that signs a built program in place; {file} stands for the program")
if(ZORVO_SIGN_COMMAND AND NOT ZORVO_SIGN_COMMAND MATCHES "{file}")
  message(FATAL_ERROR "ZORVO_SIGN_COMMAND names no {file}: ${ZORVO_SIGN_COMMAND}")
endif()

function(zorvo_ship_program target)
  set(program $<TARGET_FILE:${target}>)
  set(steps)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    list(APPEND steps
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${program}.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${program}.debug ${program})
  endif()
  if(ZORVO_SIGN_COMMAND)
    separate_arguments(sign UNIX_COMMAND "${ZORVO_SIGN_COMMAND}")
    list(TRANSFORM sign REPLACE "{file}" "${program}")
    list(APPEND steps COMMAND ${sign})
  endif()
  if(steps)
    add_custom_command(TARGET ${target} POST_BUILD ${steps} VERBATIM)
  endif()
endfunction()
