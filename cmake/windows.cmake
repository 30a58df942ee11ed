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
tessaro_delay_import(oleacc oleacc.dll)

# One static library per layer, each linking only the layers below it: a file that calls into a
# layer above its own does not link, and tools/check_layers.py fails on its include first.
# win: handle owners, text encoding, the registry helper, the process launcher, the trace,
# system DLLs from System32 only.
add_library(tessaro_win STATIC win/system_dlls.cpp win/open_as_user.cpp win/text_encoding.cpp win/trace.cpp
            win/registry.cpp win/module_resource.cpp win/process.cpp win/held_folder.cpp win/accessible.cpp
            win/run_log.cpp)
target_link_libraries(tessaro_win PUBLIC tessaro_core advapi32 shell32 shlwapi user32 ole32 oleaut32 uuid
                      delay_oleacc)

# net: HTTP (WinINet), SHA-256 and signatures (CryptoAPI), the trust check before a program
# runs elevated. WinINet and Crypt32 are delay-loaded from the system directory.
add_library(tessaro_net STATIC net/http.cpp net/sha256.cpp net/program_trust.cpp
            net/signature.cpp)
target_link_libraries(tessaro_net PUBLIC tessaro_win delay_wininet delay_crypt32)

# system: files, fonts, shortcuts, processes of Office, the add-in registration, the uninstall
# record, and the inverses the uninstaller runs.
add_library(tessaro_system STATIC system/file_tree.cpp system/removal.cpp
            system/registry_removal.cpp system/addin_registration.cpp system/uninstall_entry.cpp
            system/office_processes.cpp system/fonts.cpp system/shortcuts.cpp
            system/install_dir.cpp system/elevated_copy.cpp system/protected_data.cpp system/user_account.cpp)
target_link_libraries(tessaro_system PUBLIC tessaro_win shlwapi ole32 oleaut32 uuid gdi32)

# engine: the installer's state, the start-up fetch and the install run.
add_library(tessaro_engine STATIC engine/engine_state.cpp engine/message_box.cpp
            engine/startup_fetch.cpp engine/install_worker.cpp engine/download_phase.cpp
            engine/integration.cpp
            engine/prerequisites.cpp engine/manifest_trust.cpp
            engine/unattended.cpp engine/install_dir.cpp)
target_link_libraries(tessaro_engine PUBLIC tessaro_net tessaro_system)

# ui: the installer window. GDI+ is delay-loaded from the system directory, DWM looked up at
# run time.
add_library(tessaro_ui STATIC ui/element_drawing.cpp ui/installer_window.cpp ui/fonts.cpp ui/dwm.cpp
            ui/window_screen.cpp
            ui/gdiplus_session.cpp ui/install_dir_choice.cpp ui/window.cpp ui/logo.cpp ui/paint.cpp
            ui/window_proc.cpp)
target_link_libraries(tessaro_ui PUBLIC tessaro_engine delay_gdiplus gdi32 user32)

foreach(layer win net system engine ui)
  tessaro_warnings(tessaro_${layer})
endforeach()

# tessaro_manifest_key(target pem...): builds the PEM public keys into target as its
# "MANIFESTKEY" resource; the installer then uses only manifests signed with one of their
# private keys. Several keys are for a rotation: the old one and its successor.
function(tessaro_manifest_key target)
  set(joined ${CMAKE_BINARY_DIR}/manifest_key_${target}.pem)
  set(keys "")
  foreach(pem ${ARGN})
    file(READ ${pem} key)
    if(NOT key MATCHES "^-----BEGIN PUBLIC KEY-----")
      message(FATAL_ERROR "${pem} is not a PEM public key (tessaro-release keygen writes one)")
    endif()
    string(APPEND keys "${key}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pem})
  endforeach()
  file(WRITE ${joined} "${keys}")
  set(rc ${CMAKE_BINARY_DIR}/manifest_key_${target}.rc)
  file(WRITE ${rc} "MANIFESTKEY RCDATA \"${joined}\"\n")
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${joined})
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The uninstaller that the uninstall record names: released with the product's files.
add_executable(Uninstall WIN32 uninstall/main.cpp uninstall/product_removal.cpp
               uninstall/self_removal.cpp uninstall/progress_window.cpp resources/uninstall.rc)
target_link_libraries(Uninstall PRIVATE tessaro_system)
target_link_options(Uninstall PRIVATE -municode)
tessaro_warnings(Uninstall)

set(TESSARO_MANIFEST_PUBLIC_KEY "" CACHE STRING
    "PEM public key(s) of the release signing key, separated by ';' while a key is rotated; empty: manifests are used unsigned")
add_executable(TessaroInstaller WIN32 ui/main.cpp resources/installer.rc)
target_link_libraries(TessaroInstaller PRIVATE tessaro_ui)
tessaro_warnings(TessaroInstaller)
if(TESSARO_MANIFEST_PUBLIC_KEY)
  set(keys "")
  foreach(pem ${TESSARO_MANIFEST_PUBLIC_KEY})
    get_filename_component(key ${pem} ABSOLUTE)
    list(APPEND keys ${key})
  endforeach()
  tessaro_manifest_key(TessaroInstaller ${keys})
endif()

# The release tool as a Windows console program (the installer's own digest and download).
include(cmake/nlohmann_json.cmake)
add_executable(tessaro-release tools/release/main.cpp tools/release/release_manifest.cpp
               tools/release/strict_json.cpp tools/release/platform_windows.cpp
               tools/release/signing_windows.cpp)
target_link_libraries(tessaro-release PRIVATE tessaro_net tessaro_json_headers)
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
target_link_libraries(step_costs PRIVATE tessaro_ui)
tessaro_warnings(step_costs)
add_executable(hash_limit tools/bench/hash_limit.cpp)
target_link_libraries(hash_limit PRIVATE tessaro_net)
tessaro_warnings(hash_limit)
add_executable(download_limit tools/bench/download_limit.cpp)
target_link_libraries(download_limit PRIVATE tessaro_system tessaro_net)
tessaro_warnings(download_limit)
