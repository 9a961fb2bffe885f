# The page: built with Vite into frontend/dist whenever its sources change,
# then compiled into the shell as PageFiles().
set(FRONTEND_DIR "${PROJECT_SOURCE_DIR}/frontend")
set(FRONTEND_STAMP "${CMAKE_CURRENT_BINARY_DIR}/frontend.stamp")
find_program(NPM_PROGRAM npm REQUIRED)

file(GLOB_RECURSE FRONTEND_SOURCES CONFIGURE_DEPENDS
  "${FRONTEND_DIR}/src/*" "${FRONTEND_DIR}/public/*")
list(APPEND FRONTEND_SOURCES
  "${FRONTEND_DIR}/index.html" "${FRONTEND_DIR}/package.json" "${FRONTEND_DIR}/package-lock.json"
  "${FRONTEND_DIR}/vite.config.ts" "${FRONTEND_DIR}/tsconfig.json")

add_custom_command(
  OUTPUT "${FRONTEND_STAMP}"
  COMMAND "${NPM_PROGRAM}" run --silent build -- --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch "${FRONTEND_STAMP}"
  WORKING_DIRECTORY "${FRONTEND_DIR}"
  DEPENDS ${FRONTEND_SOURCES}
  COMMENT "Building the page (npm run build)"
  VERBATIM)
add_custom_target(frontend DEPENDS "${FRONTEND_STAMP}")

pickwell_embed(pickwell_shell PageFiles "${FRONTEND_DIR}/dist" "*" "${FRONTEND_STAMP}")
add_dependencies(pickwell_shell frontend)
