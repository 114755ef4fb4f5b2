// Finding the tags at the end of a file: file images built here from audio bytes and tags in
// any order, read through a reader that records every read.

#include "analysis/tags/TrailingTags.h"

#include "tests/analysis/CaseName.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace mpeg;

namespace {

// A file image put together piece by piece; each tag added returns what should be found of it.
class FileImage {
public:
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

    // Bytes that no tag check takes for anything: a frame header and a fill pattern.
    void audio(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            bytes_.push_back(i < 4 ? std::array<std::uint8_t, 4>{0xFF, 0xFB, 0x90, 0x64}[i]
                                   : static_cast<std::uint8_t>(0x55 + i % 7));
    }

    // ID3v1: "TAG", title, artist, album (30 each), year (4), comment (30), genre. With a track
    // number, the comment's last two bytes are 0 and the track (ID3v1.1).
    TagInfo id3v1(std::uint8_t byte125 = ' ', std::uint8_t byte126 = ' ') {
        const std::int64_t offset = size();
        text("TAG");
        text(std::string(122, 'x'));
        bytes_.push_back(byte125);
        bytes_.push_back(byte126);
        bytes_.push_back(12); // genre
        return {byte125 == 0 && byte126 != 0 ? "ID3v1.1" : "ID3v1", offset, 128};
    }

    // Lyrics3v2: "LYRICSBEGIN", fields, the size of both in 6 digits, "LYRICS200".
    TagInfo lyrics3v2(std::string_view fields = "IND00003110LYR00005hello") {
        const std::int64_t offset = size();
        const std::string body = "LYRICSBEGIN" + std::string(fields);
        text(body);
        text(sixDigits(body.size()));
        text("LYRICS200");
        return {"Lyrics3v2", offset, size() - offset};
    }

    // APE tag: optional header, items, footer; the size field counts items and footer. The
    // items' bytes count as one item, none without bytes.
    TagInfo ape(std::uint32_t version = 2000, std::size_t itemBytes = 40, bool header = true) {
        const std::int64_t offset = size();
        const auto tagSize = static_cast<std::uint32_t>(itemBytes + 32);
        const std::uint32_t flags = header ? 1u << 31 : 0;
        const std::uint32_t items = itemBytes > 0 ? 1 : 0;
        if (header)
            apeHeaderOrFooter(version, tagSize, flags | 1u << 29, items);
        for (std::size_t i = 0; i < itemBytes; ++i)
            bytes_.push_back(static_cast<std::uint8_t>('a' + i % 26));
        apeHeaderOrFooter(version, tagSize, flags, items);
        return {version == 1000 ? "APEv1" : "APEv2", offset, size() - offset};
    }

    void apeHeaderOrFooter(std::uint32_t version, std::uint32_t tagSize, std::uint32_t flags,
                           std::uint32_t items = 1) {
        text("APETAGEX");
        littleEndian(version);
        littleEndian(tagSize);
        littleEndian(items);
        littleEndian(flags);
        bytes_.insert(bytes_.end(), 8, 0);
    }

    // ID3v2.4 with a footer: header "ID3", body, footer "3DI", both with the body's size.
    TagInfo id3v24(std::size_t bodySize = 50) {
        const std::int64_t offset = size();
        id3v2HeaderOrFooter("ID3", static_cast<std::uint32_t>(bodySize));
        bytes_.insert(bytes_.end(), bodySize, 0);
        id3v2HeaderOrFooter("3DI", static_cast<std::uint32_t>(bodySize));
        return {"ID3v2.4", offset, size() - offset};
    }

    void id3v2HeaderOrFooter(std::string_view id, std::uint32_t bodySize, int major = 4,
                             std::uint8_t flags = 0x10) {
        text(id);
        bytes_.push_back(static_cast<std::uint8_t>(major));
        bytes_.push_back(0);
        bytes_.push_back(flags);
        for (const int shift : {21, 14, 7, 0})
            bytes_.push_back(static_cast<std::uint8_t>(bodySize >> shift & 0x7F));
    }

    void text(std::string_view value) { bytes_.insert(bytes_.end(), value.begin(), value.end()); }

    void littleEndian(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    static std::string sixDigits(std::size_t value) {
        std::string digits = std::to_string(value);
        return std::string(6 - digits.size(), '0') + digits;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Serves reads from an image as a file of its size would, and records them.
struct RecordingReader {
    const std::vector<std::uint8_t>* image;
    std::int64_t largestRead = 0;
    std::int64_t bytesRead = 0;
    std::int64_t lowestOffset = std::numeric_limits<std::int64_t>::max();
    int reads = 0;

    std::size_t operator()(std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        ++reads;
        largestRead = std::max(largestRead, static_cast<std::int64_t>(count));
        lowestOffset = std::min(lowestOffset, offset);
        if (offset < 0 || offset >= static_cast<std::int64_t>(image->size()))
            return 0;
        const std::size_t available = std::min(count, image->size() - static_cast<std::size_t>(offset));
        std::copy_n(image->begin() + offset, available, destination);
        bytesRead += static_cast<std::int64_t>(available);
        return available;
    }
};

// Finds the tags with a recording reader and checks what holds for every result: tags inside
// [audioStart, fileSize], one after the other up to the end, audioEnd at the first; every read
// small and inside the file.
TrailingTags find(const std::vector<std::uint8_t>& image, std::int64_t fileSize, std::int64_t audioStart = 0,
                  RecordingReader* record = nullptr) {
    RecordingReader reader{&image};
    const TrailingTags found = findTrailingTags(std::ref(reader), fileSize, audioStart);
    const std::int64_t start = std::clamp<std::int64_t>(audioStart, 0, std::max<std::int64_t>(fileSize, 0));
    EXPECT_LE(reader.largestRead, 32);
    if (reader.reads > 0) {
        EXPECT_GE(reader.lowestOffset, start);
    }
    std::int64_t at = found.audioEnd;
    EXPECT_GE(at, start);
    for (const TagInfo& tag : found.tags) {
        EXPECT_EQ(tag.offset, at) << tag.type;
        EXPECT_GT(tag.size, 0) << tag.type;
        at = tag.offset + tag.size;
    }
    EXPECT_EQ(at, std::max<std::int64_t>(fileSize, 0));
    if (record)
        *record = reader;
    return found;
}

TrailingTags find(const FileImage& file, std::int64_t audioStart = 0) {
    return find(file.bytes(), file.size(), audioStart);
}

// ---------------------------------------------------------------------------------------------
// Tags alone and together, in any order.

struct LayoutCase {
    const char* name;
    std::size_t audioBytes;
    // Adds the tags after the audio and returns them in file order.
    std::vector<TagInfo> (*build)(FileImage&);
};

const LayoutCase LayoutCases[] = {
    {"NoTag", 1000,
     [](FileImage&) {
         return std::vector<TagInfo>{};
     }},
    {"Id3v1", 1000,
     [](FileImage& f) {
         return std::vector{f.id3v1()};
     }},
    {"Id3v11", 1000,
     [](FileImage& f) {
         return std::vector{f.id3v1(0, 7)};
     }},
    // Byte 125 is 0, byte 126 too: a comment of 29 characters, no track.
    {"Id3v1TrackZero", 1000,
     [](FileImage& f) {
         return std::vector{f.id3v1(0, 0)};
     }},
    {"Id3v1Byte125Set", 1000,
     [](FileImage& f) {
         return std::vector{f.id3v1('a', 7)};
     }},
    {"Lyrics3v2", 1000,
     [](FileImage& f) {
         return std::vector{f.lyrics3v2()};
     }},
    {"Lyrics3v2Empty", 1000,
     [](FileImage& f) {
         return std::vector{f.lyrics3v2("")};
     }},
    {"Apev2WithHeader", 1000,
     [](FileImage& f) {
         return std::vector{f.ape(2000, 40, true)};
     }},
    {"Apev2WithoutHeader", 1000,
     [](FileImage& f) {
         return std::vector{f.ape(2000, 40, false)};
     }},
    {"Apev2NoItems", 1000,
     [](FileImage& f) {
         return std::vector{f.ape(2000, 0, true)};
     }},
    {"Apev1", 1000,
     [](FileImage& f) {
         return std::vector{f.ape(1000, 40, false)};
     }},
    {"Id3v24Footer", 1000,
     [](FileImage& f) {
         return std::vector{f.id3v24()};
     }},
    {"Apev2ThenId3v1", 1000,
     [](FileImage& f) {
         TagInfo ape = f.ape();
         return std::vector{ape, f.id3v1()};
     }},
    {"Lyrics3v2ThenId3v11", 1000,
     [](FileImage& f) {
         TagInfo lyrics = f.lyrics3v2();
         return std::vector{lyrics, f.id3v1(0, 3)};
     }},
    {"AllFour", 1000,
     [](FileImage& f) {
         TagInfo id3v2 = f.id3v24();
         TagInfo ape = f.ape();
         TagInfo lyrics = f.lyrics3v2();
         return std::vector{id3v2, ape, lyrics, f.id3v1()};
     }},
    {"AllFourReversed", 1000,
     [](FileImage& f) {
         TagInfo id3v1 = f.id3v1();
         TagInfo lyrics = f.lyrics3v2();
         TagInfo ape = f.ape(1000, 10, false);
         return std::vector{id3v1, lyrics, ape, f.id3v24()};
     }},
    // Each kind once: the ID3v1 tag before the last one is taken for audio.
    {"Id3v1Twice", 1000,
     [](FileImage& f) {
         f.id3v1();
         return std::vector{f.id3v1()};
     }},
    {"ApeTwiceAroundId3v1", 1000,
     [](FileImage& f) {
         f.ape();
         TagInfo id3v1 = f.id3v1();
         return std::vector{id3v1, f.ape()};
     }},
    // The APE items hold "TAG" 128 bytes before the end, where ID3v1 would start: the footer
    // at the very end decides.
    {"ApeHoldingTagWhereId3v1Would", 1000,
     [](FileImage& f) {
         const TagInfo ape = f.ape(2000, 200, true);
         std::copy_n("TAG", 3, f.bytes().end() - 128);
         return std::vector{ape};
     }},
    // Tags and nothing else: the audio ends where the file starts.
    {"TagsFillTheFile", 0,
     [](FileImage& f) {
         TagInfo ape = f.ape();
         return std::vector{ape, f.id3v1()};
     }},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, FindsTheTagsInFileOrder) {
    FileImage file;
    file.audio(GetParam().audioBytes);
    const std::vector<TagInfo> expected = GetParam().build(file);
    const TrailingTags found = find(file);
    EXPECT_EQ(found.tags, expected);
    EXPECT_EQ(found.audioEnd, expected.empty() ? file.size() : expected.front().offset);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(LayoutCases), caseName<LayoutCase>);

// ---------------------------------------------------------------------------------------------
// Damaged and hostile tags: nothing is taken, the audio runs to the end.

struct HostileCase {
    const char* name;
    // Builds the image after 1000 bytes of audio.
    void (*build)(FileImage&);
};

void setLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

// The APE footer's fields, from the end of the image.
constexpr std::size_t ApeVersionFromEnd = 32 - 8, ApeSizeFromEnd = 32 - 12, ApeItemsFromEnd = 32 - 16,
                      ApeFlagsFromEnd = 32 - 20;

const HostileCase HostileCases[] = {
    {"ApeSizeReachesBeforeTheFile",
     [](FileImage& f) {
         f.ape(2000, 40, false);
         setLittleEndian(f.bytes(), f.bytes().size() - ApeSizeFromEnd,
                         static_cast<std::uint32_t>(f.size() + 1));
     }},
    {"ApeSizeBelowFooter",
     [](FileImage& f) {
         f.ape(2000, 40, false);
         setLittleEndian(f.bytes(), f.bytes().size() - ApeSizeFromEnd, 31);
     }},
    {"ApeVersion3000",
     [](FileImage& f) {
         f.ape();
         setLittleEndian(f.bytes(), f.bytes().size() - ApeVersionFromEnd, 3000);
     }},
    // Sizes that nothing confirms, each of which would take audio for the tag: a footer alone
    // that claims 500 bytes, no items and a header that is not there; items that do not fit the
    // size (an item takes at least 10 bytes).
    {"ApeFooterAloneClaimingAHeader",
     [](FileImage& f) {
         f.apeHeaderOrFooter(2000, 500, 1u << 31, 0);
     }},
    {"ApeNoItemsButBytes",
     [](FileImage& f) {
         f.ape(2000, 40, false);
         setLittleEndian(f.bytes(), f.bytes().size() - ApeItemsFromEnd, 0);
     }},
    {"ApeMoreItemsThanFit",
     [](FileImage& f) {
         f.ape(2000, 40, false);
         setLittleEndian(f.bytes(), f.bytes().size() - ApeItemsFromEnd, 5);
     }},
    {"ApeItemCountOf4Giga",
     [](FileImage& f) {
         f.ape(1000, 40, false);
         setLittleEndian(f.bytes(), f.bytes().size() - ApeItemsFromEnd, 0xFFFFFFFF);
     }},
    {"ApeHeaderFlaggedButMissing",
     [](FileImage& f) {
         f.ape(2000, 40, false);
         setLittleEndian(f.bytes(), f.bytes().size() - ApeFlagsFromEnd, 1u << 31);
     }},
    {"Lyrics3SizeOfAMillion",
     [](FileImage& f) {
         f.lyrics3v2();
         std::copy_n("999999", 6, f.bytes().end() - 15);
     }},
    {"Lyrics3SizeNotDigits",
     [](FileImage& f) {
         f.lyrics3v2();
         f.bytes()[f.bytes().size() - 12] = 'x';
     }},
    {"Lyrics3WithoutBegin",
     [](FileImage& f) {
         f.lyrics3v2();
         f.bytes()[1000] = 'l';
     }},
    {"Lyrics3SizeOneShort",
     [](FileImage& f) {
         f.lyrics3v2("IND00003110");
         std::copy_n("000021", 6, f.bytes().end() - 15);
     }},
    {"Lyrics3Version1",
     [](FileImage& f) {
         f.text("LYRICSBEGINhelloLYRICSEND");
     }},
    // Syncsafe size 0x0FFFFFFF: 256 MiB.
    {"Id3v2FooterSizeOf256MiB",
     [](FileImage& f) {
         f.text(std::string(50, 0));
         f.id3v2HeaderOrFooter("3DI", 0x0FFFFFFF);
     }},
    {"Id3v2FooterWithoutHeader",
     [](FileImage& f) {
         f.text(std::string(60, 0));
         f.id3v2HeaderOrFooter("3DI", 50);
     }},
    {"Id3v2FooterHeaderOtherSize",
     [](FileImage& f) {
         f.id3v2HeaderOrFooter("ID3", 49);
         f.text(std::string(50, 0));
         f.id3v2HeaderOrFooter("3DI", 50);
     }},
    {"Id3v2FooterWithoutFooterFlag",
     [](FileImage& f) {
         f.id3v2HeaderOrFooter("ID3", 50, 4, 0);
         f.text(std::string(50, 0));
         f.id3v2HeaderOrFooter("3DI", 50, 4, 0);
     }},
    {"Id3v23Footer",
     [](FileImage& f) {
         f.id3v2HeaderOrFooter("ID3", 50, 3);
         f.text(std::string(50, 0));
         f.id3v2HeaderOrFooter("3DI", 50, 3);
     }},
    {"Id3v2FooterSizeNotSyncsafe",
     [](FileImage& f) {
         f.id3v24();
         f.bytes().back() |= 0x80;
     }},
    {"Id3v1LowerCase",
     [](FileImage& f) {
         f.id3v1();
         f.bytes()[1000] = 't';
     }},
};

class HostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTest, TakesNothing) {
    FileImage file;
    file.audio(1000);
    GetParam().build(file);
    const TrailingTags found = find(file);
    EXPECT_TRUE(found.tags.empty());
    EXPECT_EQ(found.audioEnd, file.size());
}

INSTANTIATE_TEST_SUITE_P(Tags, HostileTest, ::testing::ValuesIn(HostileCases), caseName<HostileCase>);

// An APE tag whose header and footer are both there, by their signatures, but whose sizes or
// counts do not lead from one to the other (a tagger that changed the items and not the fields):
// the tag runs from the header to the footer, as readers find it, and none of its bytes are audio.
struct DisagreeingApeCase {
    const char* name;
    std::size_t field; // from the end of the tag
    std::uint32_t value;
};

const DisagreeingApeCase DisagreeingApeCases[] = {
    {"FooterSizeOf4GiB", ApeSizeFromEnd, 0xFFFFFFFF},
    {"FooterSizeShort", ApeSizeFromEnd, 40 + 32 - 24},
    {"FooterSizeLong", ApeSizeFromEnd, 40 + 32 + 500},
    {"FooterItemCountTooLarge", ApeItemsFromEnd, 5},
    {"HeaderOfAnotherSize", 32 + 40 + ApeSizeFromEnd, 71},
    {"HeaderOfAnotherItemCount", 32 + 40 + ApeItemsFromEnd, 2},
};

class DisagreeingApeTest : public ::testing::TestWithParam<DisagreeingApeCase> {};

TEST_P(DisagreeingApeTest, RunsFromHeaderToFooter) {
    FileImage file;
    file.audio(1000);
    const TagInfo ape = file.ape(2000, 40, true);
    const TagInfo id3v1 = file.id3v1();
    setLittleEndian(file.bytes(), static_cast<std::size_t>(id3v1.offset) - GetParam().field,
                    GetParam().value);
    const TrailingTags found = find(file);
    EXPECT_EQ(found.tags, (std::vector{ape, id3v1}));
    EXPECT_EQ(found.audioEnd, 1000);
}

INSTANTIATE_TEST_SUITE_P(Tags, DisagreeingApeTest, ::testing::ValuesIn(DisagreeingApeCases),
                         caseName<DisagreeingApeCase>);

// The header of such a tag is looked for as far as 1 MiB before its footer, not further, and not
// before the audio's start.
TEST(TrailingTags, DisagreeingApeHeaderOnlyNearItsFooter) {
    for (const std::size_t itemBytes : {std::size_t{1} << 19, std::size_t{1} << 21}) {
        FileImage file;
        file.audio(1000);
        const TagInfo ape = file.ape(2000, itemBytes, true);
        setLittleEndian(file.bytes(), file.bytes().size() - ApeSizeFromEnd, 100);
        const bool near = itemBytes < (std::size_t{1} << 20);
        EXPECT_EQ(find(file).tags, near ? std::vector{ape} : std::vector<TagInfo>{}) << itemBytes;
        EXPECT_TRUE(find(file, ape.offset + 1).tags.empty());
    }
}

// A footer that announces a header where none can be: before the start of the file. The size
// stays unconfirmed, and nothing is taken.
TEST(TrailingTags, ApeHeaderFlaggedWhereNoneFits) {
    FileImage tight;
    tight.ape(2000, 40, false);
    setLittleEndian(tight.bytes(), tight.bytes().size() - ApeFlagsFromEnd, 1u << 31);
    const TrailingTags found = find(tight);
    EXPECT_TRUE(found.tags.empty());
    EXPECT_EQ(found.audioEnd, tight.size());
}

// ---------------------------------------------------------------------------------------------
// The audio's start: no tag reaches before it.

TEST(TrailingTags, NothingBeforeTheAudioStart) {
    FileImage file;
    file.audio(1000);
    const TagInfo ape = file.ape();
    const TagInfo id3v1 = file.id3v1();

    EXPECT_EQ(find(file, ape.offset).tags, (std::vector{ape, id3v1}));
    // One byte into the APE header: the header that the footer announces cannot be looked at,
    // so nothing confirms the tag's size; ID3v1 still fits.
    EXPECT_EQ(find(file, ape.offset + 1).tags, std::vector{id3v1});
    // One byte into the items: the tag no longer fits; ID3v1 still does.
    const TrailingTags cut = find(file, ape.offset + 33);
    EXPECT_EQ(cut.tags, std::vector{id3v1});
    EXPECT_EQ(cut.audioEnd, id3v1.offset);
    // One byte into ID3v1: nothing.
    EXPECT_TRUE(find(file, id3v1.offset + 1).tags.empty());
    // A start past the file's end or before its start.
    EXPECT_TRUE(find(file, file.size() + 10).tags.empty());
    EXPECT_EQ(find(file, -5).tags, (std::vector{ape, id3v1}));
}

// A leading ID3v2 tag ends where the audio starts; a trailing tag whose size reaches into it is
// not taken.
TEST(TrailingTags, SizeReachingIntoTheLeadingTag) {
    FileImage file;
    file.id3v2HeaderOrFooter("ID3", 90, 3, 0);
    file.text(std::string(90, 0));
    const std::int64_t audioStart = file.size();
    file.audio(100);
    file.ape(2000, 40, false);
    const std::uint32_t tagSize = 100 + 40 + 32 + 1;
    setLittleEndian(file.bytes(), file.bytes().size() - ApeSizeFromEnd, tagSize);
    const TrailingTags found = find(file, audioStart);
    EXPECT_TRUE(found.tags.empty());
    EXPECT_EQ(found.audioEnd, file.size());
    // Only the audio's start stops it: from the file's start, the size fits.
    EXPECT_EQ(find(file, 0).tags, (std::vector<TagInfo>{{"APEv2", file.size() - tagSize, tagSize}}));
}

// ---------------------------------------------------------------------------------------------
// Short files and files that shrink.

TEST(TrailingTags, FilesShorterThanAnyTag) {
    for (const int size : {0, 1, 3, 9, 10, 15, 31, 32, 127}) {
        const std::vector<std::uint8_t> image(static_cast<std::size_t>(size), 'T');
        const TrailingTags found = find(image, size);
        EXPECT_TRUE(found.tags.empty()) << size;
        EXPECT_EQ(found.audioEnd, size);
    }
    // Exactly one tag and nothing else.
    FileImage id3v1Only;
    const TagInfo id3v1 = id3v1Only.id3v1();
    EXPECT_EQ(find(id3v1Only).tags, std::vector{id3v1});
}

// The size taken before the file shrank: reads at its end come back short, and no tag is taken
// from bytes that are not there.
TEST(TrailingTags, FileShrankAfterItsSizeWasTaken) {
    FileImage file;
    file.audio(1000);
    file.ape();
    file.id3v1();
    for (const std::int64_t missing : {1, 31, 128, 500}) {
        RecordingReader reader{&file.bytes()};
        const std::int64_t claimed = file.size() + missing;
        const TrailingTags found = findTrailingTags(std::ref(reader), claimed, 0);
        EXPECT_TRUE(found.tags.empty()) << missing;
        EXPECT_EQ(found.audioEnd, claimed) << missing;
    }
    // A read that comes back short where the tag's header stands: no tag there.
    FileImage shrunk;
    shrunk.audio(1000);
    const TagInfo ape = shrunk.ape();
    RecordingReader reader{&shrunk.bytes()};
    const auto shortReads = [&](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        return offset == ape.offset ? count - 1 : reader(offset, destination, count);
    };
    const TrailingTags found = findTrailingTags(shortReads, shrunk.size(), 0);
    EXPECT_TRUE(found.tags.empty());
    EXPECT_EQ(found.audioEnd, shrunk.size());
}

TEST(TrailingTags, NegativeSize) {
    const std::vector<std::uint8_t> image;
    RecordingReader reader{&image};
    const TrailingTags found = findTrailingTags(std::ref(reader), -1, 0);
    EXPECT_TRUE(found.tags.empty());
    EXPECT_EQ(found.audioEnd, 0);
    EXPECT_EQ(reader.reads, 0);
}

// A tag of megabytes is found from a few small reads: its size is read, never its items.
TEST(TrailingTags, ReadsOnlyAFewBytes) {
    FileImage file;
    file.audio(1000);
    file.ape(2000, 4 << 20, true);
    file.lyrics3v2(std::string(500000, 'x'));
    file.id3v1();
    RecordingReader record{&file.bytes()};
    const TrailingTags found = find(file.bytes(), file.size(), 0, &record);
    ASSERT_EQ(found.tags.size(), 3u);
    EXPECT_LE(record.bytesRead, 400);
    EXPECT_LE(record.reads, 20);
}

} // namespace
