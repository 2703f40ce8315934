# Writes OUT, a C++ file holding the bank page's template, style sheet and
# scripts (src/page/) as string constants, so that the program carries them.
# The page's own script is its files joined in the order it runs them.
#   cmake -DSOURCE_DIR=... -DOUT=... -P embed_page.cmake
set(interface ui_tones.js ui_sound.js ui_drawing.js ui_loop_editor.js ui_keyboard.js ui_pen.js ui_editor.js
  ui_saves.js ui_waves.js ui_overview.js)
set(body "// Made by cmake/embed_page.cmake from src/page/: do not edit.\n#include \"page/page_assets.h\"\n\nnamespace korvex::page {\n")
foreach(pair "kTemplate;page.html" "kStyle;page.css" "kCore;page_core.js" "kInterface;${interface}")
  list(GET pair 0 name)
  list(SUBLIST pair 1 -1 files)
  set(text "")
  foreach(file IN LISTS files)
    file(READ "${SOURCE_DIR}/src/page/${file}" piece)
    string(APPEND text "${piece}")
  endforeach()
  string(FIND "${text}" ")KORVEXPAGE\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "src/page/${files} holds the closing delimiter of its string")
  endif()
  string(APPEND body "const std::string_view ${name} = R\"KORVEXPAGE(${text})KORVEXPAGE\";\n")
endforeach()
string(APPEND body "}  // namespace korvex::page\n")
file(WRITE "${OUT}.new" "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
