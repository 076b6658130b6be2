# The tools a cross build takes from the building machine, since it cannot run what it builds.
# They come from this source tree built again with the building machine's own compiler (the
# BANDROLL_HOST_TOOLS branch of the top-level CMakeLists.txt): no SDL, no cross toolchain.
include_guard(GLOBAL)
include(ExternalProject)

# bandroll_host_tools(FOR BUILD [JUDGE] [ICON]): called once, from the top-level CMakeLists.txt
# of a cross build. Adds the target default_picture, which puts the picture drawn on the
# building machine for BUILD (web or windows: its keys, its way to a picture) at image.raw in
# this build tree, where native builds draw theirs. With JUDGE it also builds the end-to-end
# tests' judge of screenshots and their drag source, and sets BANDROLL_HOST_FRAMES and
# BANDROLL_HOST_XDND to their paths; with ICON it draws Windows' bandroll.ico from that
# picture and sets BANDROLL_HOST_ICO to its path.
function(bandroll_host_tools)
  cmake_parse_arguments(PARSE_ARGV 0 arg "JUDGE;ICON" "FOR" "")
  set(host_dir ${PROJECT_BINARY_DIR}/host)
  set(byproducts ${host_dir}/image.raw)
  if(arg_ICON)
    list(APPEND byproducts ${host_dir}/bandroll.ico)
    set(BANDROLL_HOST_ICO ${host_dir}/bandroll.ico PARENT_SCOPE)
  endif()
  if(arg_JUDGE)
    set(testing ON)
    list(APPEND byproducts ${host_dir}/tests/e2e/e2e_frames ${host_dir}/tests/e2e/e2e_xdnd)
    set(BANDROLL_HOST_FRAMES ${host_dir}/tests/e2e/e2e_frames PARENT_SCOPE)
    set(BANDROLL_HOST_XDND ${host_dir}/tests/e2e/e2e_xdnd PARENT_SCOPE)
  else()
    set(testing OFF)
  endif()
  ExternalProject_Add(
    host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DBANDROLL_HOST_TOOLS=ON -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=${testing}
               -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
               -DBANDROLL_PICTURE_FOR=${arg_FOR} -DBANDROLL_ICO=${arg_ICON}
    INSTALL_COMMAND ""
    # Its own build decides what is out of date; without this it would build only once.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts})
  add_custom_target(
    default_picture ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${host_dir}/image.raw
            ${PROJECT_BINARY_DIR}/image.raw
    BYPRODUCTS ${PROJECT_BINARY_DIR}/image.raw
    DEPENDS host_tools
    COMMENT "Taking the default picture image.raw"
    VERBATIM)
endfunction()
