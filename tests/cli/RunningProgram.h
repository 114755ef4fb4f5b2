#pragma once

#include "tests/cli/RunProgram.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A program that the test talks to while it runs: its standard input and output are pipes, so
// the test sees what the program has written out so far and can give it input bit by bit.
// Standard error goes to a file. A program still running when the object goes is killed.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);
    ~RunningProgram();

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void write(const std::string& text);

    // The next line of standard output with its line break, as soon as it has been written;
    // what came without a line break when the output ends or `timeout` passes first.
    std::string readLine(std::chrono::milliseconds timeout);

    // Reads and drops output until `count` bytes have come, the output ends or `timeout` passes;
    // returns how many came.
    std::size_t discard(std::size_t count, std::chrono::milliseconds timeout);

    // Stops reading: from here on the program's writes to standard output fail.
    void closeOutput();

    // Sends `signal` to the program.
    void signal(int signal) const;

    pid_t pid() const { return child_; }

    // The most memory the program has held at once so far, in bytes (VmHWM, the peak resident
    // set); -1 when it cannot be read.
    std::int64_t peakMemory() const;

    // Ends the input, reads the rest of the output and waits for the program to end; when
    // `timeout` is not zero, kills it when it has not ended by then (exit status -1).
    ProgramResult finish(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

private:
    void closeInput();

    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string errorPath_;
    std::string pending_;
};
