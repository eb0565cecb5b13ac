# Fails when a built program imports a DLL that is not part of Windows itself (for example a MinGW
# runtime DLL left behind by a missing static link).
#   cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P check_imports.cmake
set(allowed KERNEL32.DLL USER32.DLL GDI32.DLL COMCTL32.DLL COMDLG32.DLL SHELL32.DLL OLE32.DLL ADVAPI32.DLL
    VERSION.DLL WS2_32.DLL SECUR32.DLL CRYPT32.DLL WINTRUST.DLL BCRYPT.DLL WINHTTP.DLL RSTRTMGR.DLL MSVCRT.DLL)
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read ${program}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  if(NOT names)
    message(FATAL_ERROR "${program}: no imports found")
  endif()
  foreach(line ${names})
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOUPPER "${dll}" upper)
    # The universal C runtime arrives through api-ms-win-crt-* sets on newer MinGW runtimes.
    if(upper MATCHES "^API-MS-WIN-CRT-")
      continue()
    endif()
    list(FIND allowed "${upper}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${program} imports ${dll}, which is not a system DLL")
    endif()
    message(STATUS "${program}: ${dll}")
  endforeach()
endforeach()
