# Windows (mingw-w64 i686) targets: the installer, its Win32 adapters and the Windows tests.

# Statically linked so the exe needs nothing beyond the system's own DLLs.
set(TESSARO_STATIC_LINK -static -static-libgcc -static-libstdc++)
add_link_options(${TESSARO_STATIC_LINK})
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O2 (GCC bug
# 105329); it would turn valid string code into build errors.
add_compile_options(-Wno-restrict)

set(TESSARO_WIN_SOURCES
  engine/installer_state.cpp engine/message_box.cpp engine/startup_fetch.cpp
  engine/install_worker.cpp engine/integration.cpp engine/prerequisites.cpp
  net/http.cpp net/sha256.cpp
  system/text_encoding.cpp system/addin_registration.cpp system/uninstall_entry.cpp
  system/office_processes.cpp system/fonts.cpp system/shortcuts.cpp system/install_dir.cpp
  ui/element_drawing.cpp ui/element_factory.cpp ui/window.cpp ui/paint.cpp ui/window_proc.cpp)

add_library(tessaro_win STATIC ${TESSARO_WIN_SOURCES})
target_link_libraries(tessaro_win PUBLIC tessaro_core
  wininet advapi32 shlwapi shell32 ole32 oleaut32 uuid gdiplus gdi32 user32)
tessaro_warnings(tessaro_win)

add_executable(TessaroInstaller WIN32 ui/main.cpp resources/installer.rc)
target_link_libraries(TessaroInstaller PRIVATE tessaro_win)
tessaro_warnings(TessaroInstaller)

# The release tool as a Windows console program (the installer's own digest and download).
add_executable(tessaro-release tools/release/main.cpp tools/release/release_manifest.cpp
               tools/release/platform_windows.cpp)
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
# hashing API's limit over a whole install directory.
add_executable(step_costs tools/bench/step_costs.cpp)
target_link_libraries(step_costs PRIVATE tessaro_win)
tessaro_warnings(step_costs)
add_executable(hash_limit tools/bench/hash_limit.cpp)
target_link_libraries(hash_limit PRIVATE tessaro_win)
tessaro_warnings(hash_limit)
