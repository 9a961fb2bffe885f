# pickwell_builtin_files(NAME SHOP_DIR HOSTS PAGE_DIR [AFTER stamp])
#
# An object library NAME holding what an executable carries for one
# recommended-product list: the page built with that list (PageFiles(), into
# PAGE_DIR), the list text itself (ShopListFiles()) and the two short-link
# hosts its links may use (HOSTS: up to two, "host" or "host:port"). Page and
# backend read the same SHOP_DIR/products.json, so they cannot drift.
# Every program made of pickwell_core links exactly one such library.
function(pickwell_builtin_files NAME SHOP_DIR HOSTS PAGE_DIR)
  cmake_parse_arguments(PARSE_ARGV 4 BUILTIN "" "AFTER" "")
  if(NOT EXISTS "${SHOP_DIR}/products.json")
    message(FATAL_ERROR "${SHOP_DIR}/products.json: no recommended-product list")
  endif()
  list(LENGTH HOSTS count)
  if(count GREATER 2)
    message(FATAL_ERROR "at most two shop short-link hosts, got: ${HOSTS}")
  endif()
  foreach(host IN LISTS HOSTS)
    if(NOT host MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
      message(FATAL_ERROR "shop short-link host is not a host or host:port: ${host}")
    endif()
  endforeach()
  list(APPEND HOSTS "" "")
  list(GET HOSTS 0 host1)
  list(GET HOSTS 1 host2)

  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${NAME}_page.stamp")
  pickwell_page("${stamp}" "${SHOP_DIR}" "${PAGE_DIR}" AFTER ${BUILTIN_AFTER})
  add_custom_target(${NAME}_page DEPENDS "${stamp}")
  set(${NAME}_PAGE_STAMP "${stamp}" PARENT_SCOPE)

  add_library(${NAME} OBJECT "${PROJECT_SOURCE_DIR}/src/shop/built_in.cpp")
  target_link_libraries(${NAME} PUBLIC pickwell_core)
  target_compile_definitions(${NAME} PRIVATE
    "PICKWELL_SHOP_LINK_HOST_1=\"${host1}\"" "PICKWELL_SHOP_LINK_HOST_2=\"${host2}\"")
  pickwell_embed(${NAME} ShopListFiles "${SHOP_DIR}" "products.json")
  pickwell_embed(${NAME} PageFiles "${PAGE_DIR}" "*" DEPENDS "${stamp}")
  add_dependencies(${NAME} ${NAME}_page)
endfunction()
