# SPDX-License-Identifier: MIT
# Writes the Debian package's copyright file (machine-readable, DEP-5) from
# LICENSE, and its changelog from the project's release data, so that
# neither is kept by hand beside what it restates.
#   cmake -DLICENSE_FILE=... -DOUTPUT_DIR=... -DNAME=... -DVERSION=... -DREVISION=...
#         -DRELEASE_DATE=YYYY-MM-DD -DRELEASE_NOTE=... -DMAINTAINER=... -DHOMEPAGE=...
#         -P debian_documents.cmake

file(READ "${LICENSE_FILE}" license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" ignored "${license}")
set(holder "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" start)
string(SUBSTRING "${license}" ${start} -1 terms)
string(STRIP "${terms}" terms)
# DEP-5 indents the licence text by one space and marks an empty line with " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE "${OUTPUT_DIR}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${NAME}
Source: ${HOMEPAGE}

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")

execute_process(COMMAND date -u -R -d "${RELEASE_DATE} 12:00:00"
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${OUTPUT_DIR}/changelog.Debian"
"${NAME} (${VERSION}-${REVISION}) unstable; urgency=medium

  * ${RELEASE_NOTE}

 -- ${MAINTAINER}  ${stamp}
")
