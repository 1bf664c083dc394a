# Finds every third-party dependency once, as imported targets the layers link to.
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Protobuf REQUIRED)
find_package(PkgConfig REQUIRED)

# RapidJSON's package config defines only an include variable.
find_package(RapidJSON REQUIRED)
if(NOT TARGET qv::rapidjson)
  add_library(qv::rapidjson INTERFACE IMPORTED)
  set_target_properties(qv::rapidjson PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}")
endif()

# libb64 ships neither a CMake nor a pkg-config file.
find_path(B64_INCLUDE_DIR b64/cencode.h REQUIRED)
find_library(B64_LIBRARY b64 REQUIRED)
if(NOT TARGET qv::b64)
  add_library(qv::b64 UNKNOWN IMPORTED)
  set_target_properties(qv::b64 PROPERTIES
    IMPORTED_LOCATION "${B64_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${B64_INCLUDE_DIR}")
endif()

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

if(QV_BUILD_ADDON)
  # Header-only Node-API layers from npm, with Debian's node headers as a fallback.
  find_path(NODE_ADDON_API_DIR napi.h
    HINTS ${PROJECT_SOURCE_DIR}/node_modules/node-addon-api NO_DEFAULT_PATH)
  find_path(NODE_API_HEADERS_DIR node_api.h
    HINTS ${PROJECT_SOURCE_DIR}/node_modules/node-api-headers/include
          /usr/include/node /usr/local/include/node)
  if(NOT NODE_ADDON_API_DIR OR NOT NODE_API_HEADERS_DIR)
    message(FATAL_ERROR "Node-API headers not found: run scripts/setup (npm ci) first")
  endif()
  find_program(NODE_EXECUTABLE node REQUIRED)
endif()
