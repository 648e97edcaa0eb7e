# Puts the list of map characters (CHARACTERS) into the manual page PAGE_IN in place of its line
# "@MAP_CHARACTERS@", writing PAGE.
file(READ ${PAGE_IN} page)
file(READ ${CHARACTERS} characters)
string(FIND "${page}" "@MAP_CHARACTERS@\n" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE_IN} has no line @MAP_CHARACTERS@")
endif()
string(REPLACE "@MAP_CHARACTERS@\n" "${characters}" page "${page}")
file(WRITE ${PAGE} "${page}")
