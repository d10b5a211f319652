# Builds the help pages beside the program: every line of topics.txt names a page
# (a topic number, or a plug-in's page name) and the fragment in pages/ that holds
# its text; the fragment is wrapped into a whole UTF-8 HTML page <name>.html.
# Run as: cmake -DSOURCE=<resources/help> -DOUTPUT=<program folder>/help -DSTAMP=<file> -P makepages.cmake
file(MAKE_DIRECTORY ${OUTPUT})
file(STRINGS ${SOURCE}/topics.txt _lines ENCODING UTF-8)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT _line MATCHES "^([A-Za-z0-9]+)[ \t]+([A-Za-z0-9_-]+)")
    message(FATAL_ERROR "topics.txt: bad line: ${_line}")
  endif()
  set(_page ${CMAKE_MATCH_1})
  set(_fragment ${SOURCE}/pages/${CMAKE_MATCH_2}.html)
  if(NOT EXISTS ${_fragment})
    message(FATAL_ERROR "topics.txt: page ${_page}: no fragment ${_fragment}")
  endif()
  file(READ ${_fragment} _body)
  if(NOT _body MATCHES "<h1>([^<]*)</h1>")
    message(FATAL_ERROR "${_fragment}: no <h1> title")
  endif()
  set(_title "${CMAKE_MATCH_1}")
  file(WRITE ${OUTPUT}/${_page}.html.tmp
"<!DOCTYPE html>
<html lang=\"ja\">
<head>
<meta charset=\"utf-8\">
<title>${_title} - Qib ﾍﾙﾌﾟ</title>
<link rel=\"stylesheet\" type=\"text/css\" href=\"qib.css\">
</head>
<body>
${_body}
<hr>
<p class=\"nav\"><a href=\"100.html\">目次</a> ｜ <a href=\"103.html\">入力形式のﾍﾙﾌﾟ</a></p>
</body>
</html>
")
  file(RENAME ${OUTPUT}/${_page}.html.tmp ${OUTPUT}/${_page}.html)
endforeach()
configure_file(${SOURCE}/qib.css ${OUTPUT}/qib.css COPYONLY)
file(WRITE ${STAMP} "")
