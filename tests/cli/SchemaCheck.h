#pragma once

#include <gtest/gtest.h>
#include <string>

// How mpegheader-cli lays its JSON out: one array (--json), or one object per line (--json-lines).
enum class JsonLayout { Document, Lines };

// Checks output of mpegheader-cli against data/mpegheader-cli.schema.json with Debian's Python
// and its jsonschema module; a failure carries the validator's words.
::testing::AssertionResult matchesSchema(const std::string& output, JsonLayout layout);
