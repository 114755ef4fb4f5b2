#pragma once

#include <string>
#include <vector>

// What a finished program left behind.
struct ProgramResult {
    std::string out;
    std::string err;
    int exitStatus = -1; // -1 when the program did not end by itself
};

// Runs `program` with `arguments` (argv[1] on) in the folder `workingFolder`, with no input,
// and collects its standard output, standard error and exit status. With `outputFile` set,
// standard output goes to that file instead and `out` stays empty.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const std::string& outputFile = {});
