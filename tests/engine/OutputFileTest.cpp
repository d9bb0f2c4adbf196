// Two output files committed as a pair: both under their names, or neither.
#include "../TempFolder.h"

#include "engine/OutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names are sorted so that comparisons do not depend on the order the directory lists them in.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, APairIsCommittedWhole) {
    TempFolder dir;
    OutputFile movie, track;
    // Both files are durable; only the track starts its write-back early, before the commit.
    movie.SetDurable(true);
    track.SetDurable(true);
    ASSERT_TRUE(movie.Create(dir / "clip.MOV", false));
    ASSERT_TRUE(track.Create(dir / "clip.gpx", false));
    ASSERT_TRUE(movie.Write("pictures"));
    ASSERT_TRUE(track.Write("track"));
    track.StartWriteBack();
    ASSERT_TRUE(OutputFile::CommitTogether(movie, track));
    EXPECT_EQ("pictures", Read(dir / "clip.MOV"));
    EXPECT_EQ("track", Read(dir / "clip.gpx"));
    // Only the two final names remain, so no temporary file outlives the commit.
    EXPECT_EQ((std::vector<std::string>{"clip.MOV", "clip.gpx"}), Names(dir.Path()));
}

TEST(OutputFile, APairWhoseSecondCannotTakeItsNameLeavesNeither) {
    TempFolder dir;
    OutputFile movie, track;
    ASSERT_TRUE(movie.Create(dir / "clip.MOV", false));
    ASSERT_TRUE(track.Create(dir / "clip.gpx", false));
    ASSERT_TRUE(movie.Write("pictures"));
    ASSERT_TRUE(track.Write("track"));
    // The name is taken after Create, so it is first found occupied when the pair is committed.
    std::ofstream(dir / "clip.gpx") << "someone else's"; // taken while they were written
    EXPECT_FALSE(OutputFile::CommitTogether(movie, track));
    EXPECT_NE(std::string::npos, track.Error().find("will not overwrite")) << track.Error();
    // The other writer's content survives, because the commit refuses to overwrite.
    EXPECT_EQ("someone else's", Read(dir / "clip.gpx"));
    // The movie is not left under its name either, and no temporary file of either output remains.
    EXPECT_EQ((std::vector<std::string>{"clip.gpx"}), Names(dir.Path()));
}

} // namespace
} // namespace kestrel
