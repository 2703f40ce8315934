# Writes OUT, a C++ file holding the bank page's template, style sheet and
# scripts (src/page/) as string constants, so that the program carries them.
#   cmake -DSOURCE_DIR=... -DOUT=... -P embed_page.cmake
set(body "// Made by cmake/embed_page.cmake from src/page/: do not edit.\n#include \"lists/page_assets.h\"\n\nnamespace korvex::page {\n")
foreach(pair "kTemplate;page.html" "kStyle;page.css" "kCore;page_core.js" "kInterface;page_ui.js")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${SOURCE_DIR}/src/page/${file}" text)
  string(FIND "${text}" ")KORVEXPAGE\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "src/page/${file} holds the closing delimiter of its string")
  endif()
  string(APPEND body "const std::string_view ${name} = R\"KORVEXPAGE(${text})KORVEXPAGE\";\n")
endforeach()
string(APPEND body "}  // namespace korvex::page\n")
file(WRITE "${OUT}.new" "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
