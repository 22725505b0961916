// hvt_source_check <check> <arguments>: see source_checks.h.

#include "source_checks.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int main(int argc, char **argv)
{
    // The shift makes the check's name its argv[0]: "errors . src" arrives as argc 3, with the
    // root in argv[1].
    if (argc >= 2 && std::strcmp(argv[1], "batches") == 0)
        return checkBatches(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "errors") == 0)
        return checkErrors(argc - 1, argv + 1);
    std::cerr << "usage: hvt_source_check batches|errors <arguments>\n";
    // 2 means wrong usage, as in checkErrors, where 1 means findings.
    return 2;
}
