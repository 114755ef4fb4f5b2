#pragma once

#include "tests/cli/RunProgram.h"
#include "tests/cli/SchemaCheck.h"
#include "tests/support/BlockFiles.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// A file of blocks with these fill runs, the first starting with the header bytes `header` (so
// its run must leave bytes 0 to 3 alone: at most 413), then `tail` bytes of filler.
inline std::vector<std::uint8_t> blockFile(const std::vector<std::uint8_t>& header,
                                           const std::vector<int>& fillRuns, std::size_t tail = 0) {
    std::vector<std::uint8_t> bytes = blocksFile(fillRuns, tail);
    if (bytes.size() < header.size())
        bytes.resize(header.size());
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
}

// Names the cases of a table after their labels.
struct ByLabel {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.label;
    }
};

// The names of a JSON object's members, in their order.
inline std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Runs the built mpegheader-cli in a folder of the test's own. Every JSON output is checked
// against the schema before it is parsed.
class CliTest : public ::testing::Test {
protected:
    ProgramResult run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const {
        return runProgram(MPEGHEADER_CLI, arguments, folder.path().string(), options);
    }

    // Runs with --json and parses standard output; parsing fails on invalid UTF-8 too.
    Json runJson(std::vector<std::string> arguments, ProgramResult* result = nullptr) const {
        arguments.insert(arguments.begin(), "--json");
        ProgramResult finished = run(arguments);
        EXPECT_TRUE(matchesSchema(finished.out, JsonLayout::Document));
        Json parsed = Json::parse(finished.out);
        if (result != nullptr)
            *result = std::move(finished);
        return parsed;
    }

    // Runs with --json-lines and parses every line of standard output on its own.
    std::vector<Json> runJsonLines(std::vector<std::string> arguments, ProgramResult* result = nullptr,
                                   const RunOptions& options = {}) const {
        arguments.insert(arguments.begin(), "--json-lines");
        ProgramResult finished = run(arguments, options);
        EXPECT_TRUE(matchesSchema(finished.out, JsonLayout::Lines));
        std::vector<Json> objects;
        std::size_t begin = 0;
        for (std::size_t end; (end = finished.out.find('\n', begin)) != std::string::npos; begin = end + 1)
            objects.push_back(Json::parse(finished.out.substr(begin, end - begin)));
        EXPECT_EQ(begin, finished.out.size()) << "the output ends without a line break";
        if (result != nullptr)
            *result = std::move(finished);
        return objects;
    }

    // The "file" of each object.
    static std::vector<std::string> fileNames(const std::vector<Json>& objects) {
        std::vector<std::string> names;
        for (const Json& object : objects)
            names.push_back(object["file"].get<std::string>());
        return names;
    }

    TempFolder folder;
};
