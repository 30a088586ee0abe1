# Runs at install time, after the program's tree is in place: the command in the prefix's bin (a
# link into the tree) and the desktop entry that starts it.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(_bin "$ENV{DESTDIR}${_prefix}/bin")
file(MAKE_DIRECTORY "${_bin}")
file(REMOVE "${_bin}/orvanta")
file(CREATE_LINK "../${ORV_INSTALL_TREE}/bin/orvanta" "${_bin}/orvanta" SYMBOLIC)
message(STATUS "Installing: ${_bin}/orvanta")

# The entry names the program by its absolute path; Exec quotes it as desktop entries quote an
# argument (a backslash before each of \ " ` $), so a prefix with blanks works too.
set(_exec "${_prefix}/bin/orvanta")
string(REPLACE "\\" "\\\\" _quoted "${_exec}")
string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
string(REPLACE "`" "\\`" _quoted "${_quoted}")
string(REPLACE "$" "\\$" _quoted "${_quoted}")
file(READ "${ORV_DESKTOP_TEMPLATE}" _entry)
string(REPLACE "@ORV_EXEC@" "\"${_quoted}\"" _entry "${_entry}")
string(REPLACE "@ORV_TRYEXEC@" "${_exec}" _entry "${_entry}")
set(_apps "$ENV{DESTDIR}${_prefix}/share/applications")
file(MAKE_DIRECTORY "${_apps}")
file(WRITE "${_apps}/orvanta.desktop" "${_entry}")
message(STATUS "Installing: ${_apps}/orvanta.desktop")
