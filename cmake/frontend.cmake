# The page: built with Vite whenever its sources or its recommended-product
# list change. Each build of the page carries one list (see
# cmake/builtin_files.cmake), which Vite reads from PICKWELL_SHOP_DIR.
set(FRONTEND_DIR "${PROJECT_SOURCE_DIR}/frontend")
find_program(NPM_PROGRAM npm REQUIRED)

file(GLOB_RECURSE FRONTEND_SOURCES CONFIGURE_DEPENDS
  "${FRONTEND_DIR}/src/*" "${FRONTEND_DIR}/public/*")
list(APPEND FRONTEND_SOURCES
  "${FRONTEND_DIR}/index.html" "${FRONTEND_DIR}/package.json" "${FRONTEND_DIR}/package-lock.json"
  "${FRONTEND_DIR}/vite.config.ts" "${FRONTEND_DIR}/shopList.ts" "${FRONTEND_DIR}/tsconfig.json")

# pickwell_page(STAMP SHOP_DIR OUT_DIR [AFTER stamp]): builds the page with the
# list of SHOP_DIR into OUT_DIR and touches STAMP. AFTER orders it behind
# another page build, so two never run at once.
function(pickwell_page STAMP SHOP_DIR OUT_DIR)
  cmake_parse_arguments(PARSE_ARGV 3 PAGE "" "AFTER" "")
  file(GLOB shop_files CONFIGURE_DEPENDS "${SHOP_DIR}/*")
  add_custom_command(
    OUTPUT "${STAMP}"
    COMMAND ${CMAKE_COMMAND} -E env "PICKWELL_SHOP_DIR=${SHOP_DIR}"
            "${NPM_PROGRAM}" run --silent build -- --logLevel warn --outDir "${OUT_DIR}" --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch "${STAMP}"
    WORKING_DIRECTORY "${FRONTEND_DIR}"
    DEPENDS ${FRONTEND_SOURCES} ${shop_files} ${PAGE_AFTER}
    COMMENT "Building the page with the list of ${SHOP_DIR}"
    VERBATIM)
endfunction()
