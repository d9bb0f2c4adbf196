// A track's sample tables read from a hand-made "stbl" and built again from slices of it:
// times, composition offsets, key pictures, chunks cut inside, sizes and chunk offsets.
#include "engine/SampleTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends v big-endian in its low `bytes` bytes: v = 0x0102 with bytes = 2 gives 0x01 then 0x02.
void Put(Bytes& b, uint64_t v, int bytes = 4) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

// A full box's payload: version and flags, then the 32-bit words.
Bytes Words(std::initializer_list<uint64_t> words) {
    // Four zero bytes stand for version 0 and no flags ahead of the words.
    Bytes b{0, 0, 0, 0};
    for (uint64_t w : words)
        Put(b, w);
    return b;
}

BoxNode Table(const char* type, Bytes payload) {
    BoxNode node;
    std::memcpy(node.Name, type, 4);
    node.Raw = 1;
    node.PayloadSize = payload.size();
    node.Payload = std::move(payload);
    return node;
}

// Eight pictures of 10..17 bytes in chunks of 3, 3 and 2; key pictures 1 and 5; pictures
// shown out of order.
BoxNode Stbl() {
    BoxNode stbl;
    std::memcpy(stbl.Name, "stbl", 4);
    stbl.Children.push_back(Table("stsd", Words({0})));
    // One run of 8 samples of 3000 ticks each, so the track lasts 24000.
    stbl.Children.push_back(Table("stts", Words({1, 8, 3000})));
    stbl.Children.push_back(Table("ctts", Words({3, 2, 3000, 1, 0, 5, 6000})));
    // Sample numbers here are 1-based, so the key pictures are samples 0 and 4 once counted from
    // 0.
    stbl.Children.push_back(Table("stss", Words({2, 1, 5})));
    // From chunk 1 on, 3 samples per chunk; from chunk 3 on, 2; all with description 1.
    stbl.Children.push_back(Table("stsc", Words({2, 1, 3, 1, 3, 2, 1})));
    stbl.Children.push_back(Table("stsz", Words({0, 8, 10, 11, 12, 13, 14, 15, 16, 17})));
    stbl.Children.push_back(Table("stco", Words({3, 1000, 2000, 3000})));
    return stbl;
}

Bytes PayloadOf(const std::vector<BoxNode>& boxes, const char* type) {
    for (const BoxNode& box : boxes) {
        if (box.Is(type))
            return *box.Payload;
    }
    return {};
}

TEST(SampleTable, ReadsWhereEverySampleIs) {
    SampleTable table;
    std::string error;
    ASSERT_TRUE(table.Read(Stbl(), error)) << error;
    EXPECT_EQ(8u, table.Count());
    EXPECT_EQ(24000u, table.Duration());
    // Sample 3 spans 9000 up to 12000, so 9000 and 11999 both fall in it; a time at the very end
    // gives the count, 8.
    EXPECT_EQ(3u, table.SampleAt(9000));
    EXPECT_EQ(3u, table.SampleAt(11999));
    EXPECT_EQ(8u, table.SampleAt(24000));
    EXPECT_EQ(4u, table.FirstStartingAtOrAfter(9001));
    // Key sample 0 is the latest at or before 3; with no key after sample 5, SyncAtOrAfter gives
    // the count.
    EXPECT_EQ(0u, table.SyncAtOrBefore(3));
    EXPECT_EQ(4u, table.SyncAtOrBefore(7));
    EXPECT_EQ(8u, table.SyncAtOrAfter(5));
    EXPECT_TRUE(table.Reorders());
}

TEST(SampleTable, BuildsSlicesAgainWithTheirBytes) {
    SampleTable source;
    std::string error;
    ASSERT_TRUE(source.Read(Stbl(), error)) << error;
    SampleTable built;
    std::vector<SampleTable::Piece> pieces;
    // Samples 2 to 6, the end excluded, tagged as source 0.
    built.Append(source, 2, 7, 0, pieces); // cut inside the first and the last chunk
    built.Append(source, 0, 2, 1, pieces); // and the start again, from another file
    ASSERT_EQ(7u, built.Count());
    // Tuples are source, file offset, length, new chunk: sample 2 sits at 1000 + 10 + 11 = 1021
    // with 12 bytes, and samples 3..5 make 13 + 14 + 15 = 42.
    const std::vector<std::tuple<size_t, uint64_t, uint64_t, size_t>> want{
        {0, 1021, 12, 0}, {0, 2000, 42, 1}, {0, 3000, 16, 2}, {1, 1000, 21, 3}};
    ASSERT_EQ(want.size(), pieces.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const SampleTable::Piece& p = pieces[i];
        EXPECT_EQ(want[i], std::make_tuple(p.Source, p.Offset, p.Length, p.Chunk)) << i;
    }
    for (size_t c = 0; c < 4; ++c)
        built.PlaceChunk(c, 100 * (c + 1));
    const std::vector<BoxNode> boxes = built.Boxes(5, nullptr);
    EXPECT_EQ(Words({1, 7, 3000}), PayloadOf(boxes, "stts"));
    // Samples 2, then 3..6, then 0 and 1 take offsets 0, four times 6000 and twice 3000.
    EXPECT_EQ(Words({3, 1, 0, 4, 6000, 2, 3000}), PayloadOf(boxes, "ctts"));
    // Source keys 4 and 0 land at new positions 2 and 5, written 1-based as 3 and 6.
    EXPECT_EQ(Words({2, 3, 6}), PayloadOf(boxes, "stss"));
    // The four new chunks hold 1, 3, 1 and 2 samples, each its own entry.
    EXPECT_EQ(Words({4, 1, 1, 1, 2, 3, 1, 3, 1, 1, 4, 2, 1}), PayloadOf(boxes, "stsc"));
    EXPECT_EQ(Words({0, 7, 12, 13, 14, 15, 16, 10, 11}), PayloadOf(boxes, "stsz"));
    EXPECT_EQ(Words({4, 100, 200, 300, 400}), PayloadOf(boxes, "stco"));

    // An offset past 4 GiB takes the 64-bit table.
    built.PlaceChunk(3, 5ull << 30);
    // Entry count 4, then each offset in 8 bytes.
    Bytes wide = Words({4});
    for (uint64_t offset : {100ull, 200ull, 300ull, 5ull << 30})
        Put(wide, offset, 8);
    EXPECT_EQ(wide, PayloadOf(built.Boxes(5, nullptr), "co64"));
}

TEST(SampleTable, RefusesTablesThatDoNotAgree) {
    struct Case {
        const char* What;
        const char* Type;
        Bytes Payload;
    };
    // Each case breaks agreement between tables: 4 samples per chunk over 3 chunks is 12, times
    // cover only 7, key 9 lies past 8, and 2 sizes stand for 8.
    const Case cases[] = {
        {"chunks hold more samples than there are", "stsc", Words({1, 1, 4, 1})},
        {"times for fewer samples", "stts", Words({1, 7, 3000})},
        {"a key picture past the end", "stss", Words({2, 1, 9})},
        {"sizes cut short", "stsz", Words({0, 8, 10, 11})},
        {"a table a cut would leave wrong", "sdtp", Words({0})},
    };
    for (const Case& c : cases) {
        BoxNode stbl = Stbl();
        bool replaced = false;
        for (BoxNode& table : stbl.Children) {
            if (table.Is(c.Type)) {
                table = Table(c.Type, c.Payload);
                replaced = true;
            }
        }
        // Only a type absent from Stbl, here sdtp, is added rather than replaced.
        if (!replaced)
            stbl.Children.push_back(Table(c.Type, c.Payload));
        SampleTable table;
        std::string error;
        EXPECT_FALSE(table.Read(stbl, error)) << c.What;
        EXPECT_FALSE(error.empty()) << c.What;
    }
}

} // namespace
} // namespace kestrel
