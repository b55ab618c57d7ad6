# Run at every build (cmake -DVARS=<file> -P dated_files.cmake): takes the time
# the package stands for as it is now, SOURCE_DATE_EPOCH, else the last
# commit's, else the time the folder was configured, and writes it and the
# files dated by it. VARS (written when configuring) names the source folder,
# the file that keeps the time, the template variables and DATED_FILES, pairs
# of template and output. A file is rewritten only when its text changes, so
# an unchanged time rebuilds nothing after it.
include(${VARS})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT source_date MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not \"${source_date}\"")
  endif()
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0 OR NOT source_date MATCHES "^[0-9]+$")
    set(source_date ${CONFIGURE_TIME})
  endif()
endif()
# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH.
set(ENV{SOURCE_DATE_EPOCH} ${source_date})
string(TIMESTAMP tavro_release_date "%Y-%m-%d" UTC)
# The changelog's time is that day's start.
string(TIMESTAMP tavro_release_time "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${SOURCE_DATE_FILE} CONTENT "${source_date}\n")
while(DATED_FILES)
  list(POP_FRONT DATED_FILES template output)
  configure_file(${template} ${output} @ONLY)
endwhile()
