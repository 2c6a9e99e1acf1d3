# The Windows program is built inside this build with the mingw-w64 toolchain,
# as a project of its own: build-dir/windows/bin/OrvantaApp.exe.
find_program(ORV_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(ORV_MINGW_CXX)
  include(ExternalProject)
  set(ORV_WINDOWS_BIN_DIR ${CMAKE_BINARY_DIR}/windows/bin CACHE INTERNAL "")
  ExternalProject_Add(orvanta_windows
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DORV_SOURCE_ROOT=${PROJECT_SOURCE_DIR}
      -DORV_PRODUCT_VERSION=${ORV_PRODUCT_VERSION}
      -DORV_COMPANY_NAME=${ORV_COMPANY_NAME}
      -DORV_PRODUCT_NAME=${ORV_PRODUCT_NAME}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD OFF)
else()
  message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows program is not built")
endif()
