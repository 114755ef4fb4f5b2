/*
 * Drives cli::Console with string streams in place of standard output and standard error, and
 * compares the exact bytes that reach each. The first and last tests keep the two streams apart;
 * the two between them share one, so that the order of output, error lines and progress text
 * shows.
 */
#include "cli/Console.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// Standard output and standard error on one terminal: both streams write into `screen`.
struct SharedTerminal {
    // Comes before `console`, which refers to it: members are built in this order and destroyed in
    // reverse.
    std::ostringstream screen;
    cli::Console console{screen, screen};
};

TEST(Console, KeepsOutputUntilFlushedOrAPieceIsFull) {
    std::ostringstream out, err;
    cli::Console console(out, err);

    console.write("0\t417\n");
    EXPECT_EQ(out.str(), "");
    console.flush();
    EXPECT_EQ(out.str(), "0\t417\n");

    // The flush left nothing pending, so this piece alone reaches PieceSize and goes out without
    // another flush.
    const std::string piece(cli::Console::PieceSize, 'x');
    console.write(piece);
    EXPECT_EQ(out.str(), "0\t417\n" + piece);
    EXPECT_EQ(err.str(), "");
}

TEST(Console, ErrorLineFollowsTheOutputWrittenBeforeIt) {
    SharedTerminal terminal;

    terminal.console.write("File: a.mp3\n");
    terminal.console.error("b.mp3: Datei nicht gefunden.");

    EXPECT_EQ(terminal.screen.str(), "File: a.mp3\nb.mp3: Datei nicht gefunden.\n");
}

TEST(Console, ProgressLineIsErasedBeforeOutputAndErrors) {
    SharedTerminal terminal;

    terminal.console.progress("Scan: 5 %");
    terminal.console.write("0\t2\n");
    terminal.console.flush();
    terminal.console.progress("Scan: 6 %");
    terminal.console.error("b.mp3: Dateizugriff verweigert.");

    EXPECT_EQ(terminal.screen.str(), "\rScan: 5 %"
                                     "\r         \r"
                                     "0\t2\n"
                                     "\rScan: 6 %"
                                     "\r         \r"
                                     "b.mp3: Dateizugriff verweigert.\n");
}

TEST(Console, ProgressOverwritesTheLineAndBlanksWhatALongerOneLeft) {
    std::ostringstream out, err;
    cli::Console console(out, err);

    console.progress("Scan 2/3: 10 %");
    console.progress("Scan 2/3: 10 %"); // unchanged: nothing written
    console.progress("Scan: 9 %");
    console.clearProgress();
    console.clearProgress(); // nothing shown: nothing written

    // The first text has 14 characters and the second 9, so 5 blanks cover the rest and the text
    // is drawn again. Clearing then blanks those 9.
    EXPECT_EQ(err.str(), "\rScan 2/3: 10 %"
                         "\rScan: 9 %     \rScan: 9 %"
                         "\r         \r");
    EXPECT_EQ(out.str(), "");
}

} // namespace
