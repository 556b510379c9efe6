# Writes a short manual page for a program from what its --help prints, so the two never differ.
#   cmake -DPROGRAM=<path> -DNAME=<name> -DSUMMARY=<one line> -DVERSION=<version> -DOUT=<file.1>
#         -P manpage.cmake
# The help may come on standard output or standard error (a program that prints its usage for
# every unknown option), with any exit status; an empty help is an error.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(help "${out}${err}")
if(help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help printed nothing (status ${status})")
endif()
# roff: a backslash is written \e, and a line may not start with a control character.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")
string(TOUPPER "${NAME}" title)
file(WRITE ${OUT} ".TH ${title} 1 \"\" \"libtarnel ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
The text below is what
.B ${NAME} \\-\\-help
prints.
.PP
.nf
${help}
.fi
.SH SEE ALSO
The documentation of libtarnel: docs/tools.md in its sources.
")
