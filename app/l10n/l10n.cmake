# The message catalogue and the feature text tables: hvt_l10n_gen checks the
# tables under app/l10n/tables and writes the C++ catalogue and feature tables
# into the build tree; a table that misses a key, a language or a plural form,
# has an extra key, changes a placeholder or uses a word its language's
# glossary rejects fails the build here.
set(HVT_L10N_TABLES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/l10n/tables)
set(HVT_L10N_GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/l10n/gen)
file(GLOB HVT_L10N_TABLES CONFIGURE_DEPENDS ${HVT_L10N_TABLES_DIR}/*.json ${HVT_L10N_TABLES_DIR}/features/*.json
     ${HVT_L10N_TABLES_DIR}/glossary/*.json)

# The instructions for the child's computer show the download page without its scheme.
string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" HVT_CHILD_DOWNLOAD_URL_NO_SCHEME "${HVT_CHILD_DOWNLOAD_URL}")

set(HVT_L10N_OUTPUTS ${HVT_L10N_GEN_DIR}/messages.h ${HVT_L10N_GEN_DIR}/messages.cpp
    ${HVT_L10N_GEN_DIR}/feature_tables.h ${HVT_L10N_GEN_DIR}/feature_tables.cpp)
add_custom_command(
  OUTPUT ${HVT_L10N_OUTPUTS}
  COMMAND hvt_l10n_gen ${HVT_L10N_TABLES_DIR} ${HVT_L10N_GEN_DIR}
          "downloadPage=${HVT_CHILD_DOWNLOAD_URL}"
          "downloadPageNoScheme=${HVT_CHILD_DOWNLOAD_URL_NO_SCHEME}"
          "videoSite=${HVT_YOUTUBE_HOST}"
  DEPENDS hvt_l10n_gen ${HVT_L10N_TABLES}
  COMMENT "Checking the message tables and generating the catalogue"
  VERBATIM)

target_sources(App PRIVATE ${HVT_L10N_OUTPUTS})
target_include_directories(App PUBLIC ${HVT_L10N_GEN_DIR})
# The generated files are large and plain; they gain nothing from the precompiled header.
set_source_files_properties(${HVT_L10N_GEN_DIR}/messages.cpp ${HVT_L10N_GEN_DIR}/feature_tables.cpp
  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
