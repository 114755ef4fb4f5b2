#pragma once

#include <string>
#include <string_view>
#include <vector>

// What `mpegheader` is asked at start, as desktop programs take it: "--help" and "--version"
// print to the terminal and end the program before any window; anything else is Qt's options
// or the file to show. Only the arguments before "--" are looked at: after it, every argument
// is a file name, "--help" too.
enum class StartRequest { Window, Help, Version };

StartRequest startRequest(const std::vector<std::string_view>& beforeDashes);

// What --help and --version print, each ending in a line break; `program` is the name the
// program was started by.
std::string helpText(std::string_view program);
std::string versionText();
