#pragma once

// Checks of the sources that a green build does not show: hvt_source_check,
// run by CTest (tests/CMakeLists.txt).

#include <string>

// Two sources of one batch group that define the same internal name.
int checkBatches(int argc, char **argv);
// Failures classified by the words of a message, and empty catch blocks that
// do not say why nothing is shown.
int checkErrors(int argc, char **argv);

std::string readFile(const std::string &path);
