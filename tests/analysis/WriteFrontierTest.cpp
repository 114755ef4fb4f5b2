// A reader that follows a writer: it gets the bytes the writer has written, the end first where
// the writer wrote it first, waits for the others, and gives up when the writer does.

#include "analysis/io/WriteFrontier.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace mpeg;

namespace {

TEST(WriteFrontier, TellsWhatIsWrittenInARow) {
    WriteFrontier frontier(1000);
    frontier.wroteTail(900);
    EXPECT_EQ(frontier.awaitFrom(950), 50); // in the end, written first
    EXPECT_EQ(frontier.awaitFrom(1000), 0); // the end
    frontier.wroteHead(300);
    EXPECT_EQ(frontier.awaitFrom(100), 200); // up to the head
    EXPECT_TRUE(frontier.await(0, 300));
    frontier.wroteHead(900);
    EXPECT_EQ(frontier.awaitFrom(100), 900); // head and end meet: all of it
    EXPECT_TRUE(frontier.await(0, 5000));    // what lies past the end is not waited for
}

TEST(WriteFrontier, AReadWaitsForTheWriterAndIsLetGo) {
    WriteFrontier frontier(1000);
    std::future<std::int64_t> waiting =
        std::async(std::launch::async, [&] { return frontier.awaitFrom(400); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    frontier.wroteHead(500);
    EXPECT_EQ(waiting.get(), 100);

    std::future<bool> given = std::async(std::launch::async, [&] { return frontier.await(450, 200); });
    EXPECT_EQ(given.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    frontier.abandon();
    EXPECT_FALSE(given.get());
    EXPECT_EQ(frontier.awaitFrom(600), -1);
    EXPECT_EQ(frontier.awaitFrom(0), 500); // what was written stays readable
}

} // namespace
