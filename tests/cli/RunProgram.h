#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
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
    // When not zero: a program still running after this long is killed (exit status -1), so
    // that a program that would never end fails the test instead of hanging it.
    std::chrono::milliseconds timeout{0};
};

// Runs `program` with `arguments` (argv[1] on) in the folder `workingFolder` and collects its
// standard output, standard error and exit status.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const RunOptions& options = {});

// Waits for `child` to end, at most `timeout` when that is not zero, and kills it then. Returns
// its exit status, -1 when it did not end by itself.
int waitForExit(pid_t child, std::chrono::milliseconds timeout);

// Whether runProgram can take away root's rights here: true when the tests do not run as root,
// or when they do and may switch to "nobody".
bool ordinaryUserAvailable();
