# Delay-import libraries for the system DLLs that are not KnownDLLs: the exe's import table
# then names none of them, and each loads on first use through the notify hook in
# win/system_dlls.cpp, from the system directory only. Made at configure time from
# mingw-w64's own import library (same names and stdcall decorations).
find_program(TESSARO_NM NAMES i686-w64-mingw32-nm REQUIRED)
find_program(TESSARO_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)

# tessaro_delay_import(wininet wininet.dll) defines the library target delay_wininet.
function(tessaro_delay_import lib dll)
  set(import_lib ${CMAKE_FIND_ROOT_PATH}/lib/lib${lib}.a)
  set(def ${CMAKE_BINARY_DIR}/delay/${lib}.def)
  set(out ${CMAKE_BINARY_DIR}/delay/lib${lib}_delay.a)
  if(NOT EXISTS ${out} OR ${import_lib} IS_NEWER_THAN ${out})
    execute_process(COMMAND ${TESSARO_NM} ${import_lib} OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "__imp__[A-Za-z0-9_]+@[0-9]+" names "${symbols}")
    list(TRANSFORM names REPLACE "^__imp__" "")
    list(REMOVE_DUPLICATES names)
    list(SORT names)
    list(JOIN names "\n" exports)
    file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
    execute_process(COMMAND ${TESSARO_DLLTOOL} -d ${def} -y ${out} -D ${dll} -k
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(delay_${lib} STATIC IMPORTED GLOBAL)
  set_target_properties(delay_${lib} PROPERTIES IMPORTED_LOCATION ${out})
endfunction()
