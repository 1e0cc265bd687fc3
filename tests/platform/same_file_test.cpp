// same_file: one file however it is named, two files never, a missing one never.

#include <gtest/gtest.h>

#include "platform/same_file.h"
#include "support/test_support.h"

namespace {

// u8string yields char8_t bytes, which are recast to char so that the name is kept as UTF-8 bytes
// in a std::string; the temporary lives until the end of the full expression, after the copy is
// made.
std::string name_of(const std::filesystem::path& path) { return reinterpret_cast<const char*>(path.u8string().c_str()); }

TEST(SameFile, OneFileUnderEveryName)
{
    ScratchDir dir;
    write_file(dir / "game.z64", "image");
    write_file(dir / "copy.z64", "image");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(dir / "game.z64", dir / "hard.z64");
    const std::string game = name_of(dir / "game.z64");
    EXPECT_TRUE(same_file(game, game));
    EXPECT_TRUE(same_file(game, name_of(dir / "sub" / ".." / "game.z64")));
    EXPECT_TRUE(same_file(game, name_of(dir / "hard.z64")));
#ifndef _WIN32
    std::filesystem::create_symlink("game.z64", dir / "link.z64");
    EXPECT_TRUE(same_file(name_of(dir / "link.z64"), game));
#endif
    // Same bytes but a different file: identity is what counts, not content.
    EXPECT_FALSE(same_file(game, name_of(dir / "copy.z64")));
    EXPECT_FALSE(same_file(game, name_of(dir / "missing.z64")));
    EXPECT_FALSE(same_file(name_of(dir / "missing.z64"), name_of(dir / "missing.z64")));
}

TEST(SameFile, NamesInAnyScript)
{
    ScratchDir dir;
    const std::string name = name_of(dir.path()) + "/\xE3\x83\x88\xE3\x83\xAB\xE3\x83\x90\xE3\x83\xBC\xE3\x83\xB3.z64";
    // The path is rebuilt from char8_t, so the bytes are read as UTF-8 on every platform, not in
    // the narrow path encoding.
    write_file(std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size())), "x");
    EXPECT_TRUE(same_file(name, name));
}

} // namespace
