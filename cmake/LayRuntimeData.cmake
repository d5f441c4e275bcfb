# Lays skin/ and DefaultData/ beside the programs (run with -DSOURCE_DIR=... -DBIN_DIR=...). Only files
# whose time stamp differs are copied again: every build runs this, and tests running meanwhile (the
# package test builds too) must never read a file while it is being rewritten.
foreach(folder skin DefaultData)
  file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${BIN_DIR})
endforeach()
