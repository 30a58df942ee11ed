# nlohmann/json (Debian's nlohmann-json3-dev, header only) for the release tool's strict JSON
# check. Reached through a folder of its own, so that a cross build never sees the rest of the
# host's /usr/include.
find_path(TESSARO_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT TESSARO_NLOHMANN_JSON_ROOT)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps)")
endif()
set(tessaro_json_include ${CMAKE_BINARY_DIR}/third_party/json)
file(MAKE_DIRECTORY ${tessaro_json_include})
file(CREATE_LINK ${TESSARO_NLOHMANN_JSON_ROOT}/nlohmann ${tessaro_json_include}/nlohmann SYMBOLIC)
add_library(tessaro_json_headers INTERFACE)
target_include_directories(tessaro_json_headers SYSTEM INTERFACE ${tessaro_json_include})
