# Script mode: writes a C++ source that compiles every file under DIR into the
# program, with a function FUNCTION() listing them by relative path.
#   cmake -DDIR=... -DOUTPUT=... -DFUNCTION=... -DPATTERN=*.json [-DEXCLUDE=regex] -P embed_files.cmake
if(NOT PATTERN)
  set(PATTERN "*")
endif()
file(GLOB_RECURSE files RELATIVE "${DIR}" "${DIR}/${PATTERN}")
if(EXCLUDE)
  list(FILTER files EXCLUDE REGEX "${EXCLUDE}")
endif()
list(SORT files)
set(asm "")
set(decls "")
set(table "")
set(index 0)
foreach(rel IN LISTS files)
  set(sym "pw_${FUNCTION}_${index}")
  string(APPEND asm "    \".balign 16\\n${sym}_start:\\n.incbin \\\"${DIR}/${rel}\\\"\\n${sym}_end:\\n\"\n")
  string(APPEND decls "extern \"C\" const char ${sym}_start[];\nextern \"C\" const char ${sym}_end[];\n")
  string(APPEND table "    {\"${rel}\", std::string_view(${sym}_start, static_cast<size_t>(${sym}_end - ${sym}_start))},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(body "  return {};\n")
else()
  set(body "  static const EmbeddedFile files[] = {\n${table}  };\n  return files;\n")
endif()
set(content "// Generated at build time from ${DIR}; do not edit.
#include \"base/embedded.h\"

__asm__(\".section .rodata\\n\"
${asm}    \".previous\\n\");

${decls}
namespace pickwell {
std::span<const EmbeddedFile> ${FUNCTION}() {
${body}}
}  // namespace pickwell
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
