# Sourced by the build scripts: how ccache hashes a compilation, so that a
# second clone of the same commit on the same machine reuses the first one's.
# $root is the repository's root.

# Paths under the repository are hashed relative to its root and the working
# folder is left out of the hash.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Files' times are no input of any compilation here.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Qt's test library puts the test's source and build folders on every test's
# command line, so no test would ever hit in another clone. They only serve
# QFINDTESTDATA, which no test uses (fixtures come through HVT_FIXTURES_DIR).
export CCACHE_IGNOREOPTIONS="${CCACHE_IGNOREOPTIONS:--DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*}"
# The resource compiler writes each file's modification time into its output,
# and a clone's files all carry the time of the clone: the resources' sources
# would differ in every clone. Nothing reads a resource's time.
export QT_RCC_SOURCE_DATE_OVERRIDE="${QT_RCC_SOURCE_DATE_OVERRIDE:-1}"
