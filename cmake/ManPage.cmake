# Writes one manual page from its scdoc source: the roff page and a gzip -9n copy of it.
#
#   cmake -DSCDOC=scdoc -DSOURCE=kardo.6.scd -DOUTPUT=kardo.6 -DVERSION=1.0.0
#         -DDATA_DIR=/usr/share/kardo -DDOC_DIR=/usr/share/doc/kardo -P cmake/ManPage.cmake
#
# The page carries the release's date, not the day it was built, so every build gives the
# same bytes. scdoc opens each section and ends each entry with a paragraph break that man
# skips and mandoc warns about; those breaks are taken out here, and the break after an
# entry's indented text is moved outside it, so that entries keep their space between them.
cmake_minimum_required(VERSION 3.20)

file(READ "${SOURCE}" text)
string(REPLACE "@KARDO_VERSION@" "${VERSION}" text "${text}")
string(REPLACE "@KARDO_DATA_DIR@" "${DATA_DIR}" text "${text}")
string(REPLACE "@KARDO_DOC_DIR@" "${DOC_DIR}" text "${text}")
file(WRITE "${OUTPUT}.scd" "${text}")

set(ENV{SOURCE_DATE_EPOCH} 1797811200)
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${OUTPUT}.scd" OUTPUT_VARIABLE page
  ERROR_VARIABLE errors RESULT_VARIABLE result)
file(REMOVE "${OUTPUT}.scd")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scdoc could not read ${SOURCE}: ${errors}")
endif()

string(REPLACE "\n.P\n.RE\n" "\n.RE\n.P\n" page "${page}")
string(REGEX REPLACE "\n(\\.SH [^\n]*)\n\\.P\n" "\n\\1\n" page "${page}")
string(REPLACE "\n.P\n.SH " "\n.SH " page "${page}")
string(REPLACE "\n.P\n.P\n" "\n.P\n" page "${page}")
string(REGEX REPLACE "\n\\.P\n*$" "\n" page "${page}")
# In text, a hyphen is the minus sign of an option (--dir) that a reader copies, not a
# typographic hyphen; control lines (the title's date) stay as they are.
set(before "")
while(NOT before STREQUAL page)
  set(before "${page}")
  string(REGEX REPLACE "\n([^.\n][^\n]*[^\\\n])-" "\n\\1\\\\-" page "${page}")
endwhile()
file(WRITE "${OUTPUT}" "${page}")

execute_process(COMMAND gzip -9nc INPUT_FILE "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OUTPUT}")
endif()
