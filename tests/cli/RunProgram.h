#pragma once

#include <string>
#include <vector>

// What a finished program left behind.
struct ProgramResult {
    std::string out;
    std::string err;
    int exitStatus = -1; // -1 when the program did not end by itself
};

struct RunOptions {
    std::string standardInput;   // what the program reads from standard input
    std::string outputFile;      // when set, standard output goes there and `out` stays empty
    bool asOrdinaryUser = false; // when run by root: with the rights of the user "nobody"
};

// Runs `program` with `arguments` (argv[1] on) in the folder `workingFolder` and collects its
// standard output, standard error and exit status.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const RunOptions& options = {});

// Whether runProgram can take away root's rights here: true when the tests do not run as root,
// or when they do and may switch to "nobody".
bool ordinaryUserAvailable();
