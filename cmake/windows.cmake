# Windows (mingw-w64 i686) targets: the installer, its Win32 adapters and the Windows tests.

# Statically linked so the exe needs nothing beyond the system's own DLLs.
set(TESSARO_STATIC_LINK -static -static-libgcc -static-libstdc++)
add_link_options(${TESSARO_STATIC_LINK})
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O2 (GCC bug
# 105329); it would turn valid string code into build errors.
add_compile_options(-Wno-restrict)
# A dllimport call reads the import slot directly; GNU ld leaves the slots of a delay-import
# library empty on i386 (binutils bug 14339), so such a call jumps to address 0. Without
# dllimport every call goes through the library's stub, which loads the DLL on first use.
add_compile_options(-UDECLSPEC_IMPORT "-DDECLSPEC_IMPORT=__attribute__((visibility(\"hidden\")))")

include(cmake/delay_import.cmake)
tessaro_delay_import(wininet wininet.dll)
tessaro_delay_import(gdiplus gdiplus.dll)
tessaro_delay_import(crypt32 crypt32.dll)

set(TESSARO_WIN_SOURCES
  engine/installer_state.cpp engine/message_box.cpp engine/startup_fetch.cpp
  engine/install_worker.cpp engine/integration.cpp engine/prerequisites.cpp
  engine/manifest_trust.cpp
  net/http.cpp net/sha256.cpp net/program_trust.cpp net/signature.cpp
  system/system_dlls.cpp system/file_tree.cpp system/removal.cpp system/trace.cpp
  system/registry.cpp system/module_resource.cpp system/text_encoding.cpp system/addin_registration.cpp system/uninstall_entry.cpp
  system/office_processes.cpp system/fonts.cpp system/shortcuts.cpp system/install_dir.cpp
  ui/element_drawing.cpp ui/element_factory.cpp ui/fonts.cpp ui/gdiplus_session.cpp
  ui/install_dir_choice.cpp ui/window.cpp
  ui/paint.cpp ui/window_proc.cpp)

add_library(tessaro_win STATIC ${TESSARO_WIN_SOURCES})
# Only KnownDLLs are imported directly (scripts/check-exe); WinINet, GDI+ and Crypt32 are
# delay-loaded from the system directory, DWM and WinTrust looked up at run time.
target_link_libraries(tessaro_win PUBLIC tessaro_core
  delay_wininet delay_gdiplus delay_crypt32 advapi32 shlwapi shell32 ole32 oleaut32 uuid gdi32 user32)
tessaro_warnings(tessaro_win)

# tessaro_manifest_key(target pem): builds the PEM public key into target as its "MANIFESTKEY"
# resource; the installer then uses only manifests signed with the matching private key.
function(tessaro_manifest_key target pem)
  file(READ ${pem} key)
  if(NOT key MATCHES "^-----BEGIN PUBLIC KEY-----")
    message(FATAL_ERROR "${pem} is not a PEM public key (tessaro-release keygen writes one)")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/manifest_key_${target}.rc)
  file(WRITE ${rc} "MANIFESTKEY RCDATA \"${pem}\"\n")
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${pem})
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The uninstaller that the uninstall record names: released with the product's files.
add_executable(Uninstall WIN32 uninstall/main.cpp uninstall/product_removal.cpp
               uninstall/self_removal.cpp uninstall/progress_window.cpp resources/uninstall.rc)
target_link_libraries(Uninstall PRIVATE tessaro_win)
target_link_options(Uninstall PRIVATE -municode)
tessaro_warnings(Uninstall)

set(TESSARO_MANIFEST_PUBLIC_KEY "" CACHE FILEPATH
    "PEM public key of the release signing key; empty: manifests are used unsigned")
add_executable(TessaroInstaller WIN32 ui/main.cpp resources/installer.rc)
target_link_libraries(TessaroInstaller PRIVATE tessaro_win)
tessaro_warnings(TessaroInstaller)
if(TESSARO_MANIFEST_PUBLIC_KEY)
  get_filename_component(key ${TESSARO_MANIFEST_PUBLIC_KEY} ABSOLUTE)
  tessaro_manifest_key(TessaroInstaller ${key})
endif()

# The release tool as a Windows console program (the installer's own digest and download).
add_executable(tessaro-release tools/release/main.cpp tools/release/release_manifest.cpp
               tools/release/platform_windows.cpp tools/release/signing_windows.cpp)
target_link_libraries(tessaro-release PRIVATE tessaro_win)
tessaro_warnings(tessaro-release)

if(TESSARO_BUILD_TESTS)
  # ctest runs every Windows test under Wine, in the prefix of the build tree.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  add_subdirectory(tests/win)
endif()

# Benchmark probes (scripts/bench): the per-file steps of an install timed one by one, and the
# hashing API's limit over a whole install directory, and the download path's limit over a list.
add_executable(step_costs tools/bench/step_costs.cpp)
target_link_libraries(step_costs PRIVATE tessaro_win)
tessaro_warnings(step_costs)
add_executable(hash_limit tools/bench/hash_limit.cpp)
target_link_libraries(hash_limit PRIVATE tessaro_win)
tessaro_warnings(hash_limit)
add_executable(download_limit tools/bench/download_limit.cpp)
target_link_libraries(download_limit PRIVATE tessaro_win)
tessaro_warnings(download_limit)
