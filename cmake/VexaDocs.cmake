# `cmake --build <tree> --target docs`: the API reference of the two libraries'
# headers, made by Doxygen from their comments into <tree>/docs/html. Doxygen's
# warnings, among them the public members of the toolkit's headers that carry
# no comment, are listed in <tree>/docs/warnings.txt; a warning does not fail
# the target, an error does.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()
get_property(vexa_doc_folders GLOBAL PROPERTY VEXA_HEADER_FOLDERS)
set(VEXA_DOC_INPUTS "")
foreach(folder IN LISTS vexa_doc_folders)
  string(APPEND VEXA_DOC_INPUTS " \"${VEXA_SOURCE_DIR}/${folder}\"")
endforeach()
string(APPEND VEXA_DOC_INPUTS " \"${VEXA_INCLUDE_TREE}/vexa/version.h\" \"${VEXA_SOURCE_DIR}/docs/embedding.md\"")
set(VEXA_DOC_OUTPUT "${CMAKE_BINARY_DIR}/docs")
configure_file(cmake/Doxyfile.in "${CMAKE_BINARY_DIR}/Doxyfile" @ONLY)
add_custom_target(docs
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${VEXA_DOC_OUTPUT}"
  COMMAND Doxygen::doxygen "${CMAKE_BINARY_DIR}/Doxyfile"
  COMMAND "${CMAKE_COMMAND}" -E echo "docs: the reference is in ${VEXA_DOC_OUTPUT}/html/index.html; Doxygen's warnings in ${VEXA_DOC_OUTPUT}/warnings.txt"
  WORKING_DIRECTORY "${VEXA_SOURCE_DIR}"
  COMMENT "Doxygen: the API reference of the VEXA headers"
  VERBATIM)
