/*
 * Writes the output to a temporary file, runs the Python validator on it and turns the exit status
 * into a gtest result.
 */
#include "tests/cli/SchemaCheck.h"

#include "tests/cli/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <span>

::testing::AssertionResult matchesSchema(const std::string& output, JsonLayout layout) {
    const TempFolder folder;
    const std::string outputFile = folder.write(
        "output.json", std::span(reinterpret_cast<const std::uint8_t*>(output.data()), output.size()));
    // The last argument tells the validator the layout: "document" for Document, otherwise
    // "lines".
    const ProgramResult result = runProgram(MPEGHEADER_PYTHON,
                                            {MPEGHEADER_SCHEMA_VALIDATOR, MPEGHEADER_SCHEMA, outputFile,
                                             layout == JsonLayout::Document ? "document" : "lines"},
                                            folder.path().string());
    if (result.exitStatus == 0)
        return ::testing::AssertionSuccess();
    // Carries both of the validator's streams and the checked output, so a mismatch can be
    // understood from the test log alone.
    return ::testing::AssertionFailure() << "the output does not fit the schema:\n"
                                         << result.out << result.err << "output:\n"
                                         << output;
}
