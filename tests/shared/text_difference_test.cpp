// Two texts that should be one, shown with the place where they part.

#include "shared/text_difference.h"

#include <gtest/gtest.h>

namespace {

TEST(TextDifference, MarksWhereTheTextsPartWithinSixtyCharactersOfEach)
{
    const std::string a40(40, 'a'), a50(50, 'a'), b70(70, 'b');
    const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
        {{"かきく", "かきこ"}, "image \"かき{^}く\", file \"かき{^}こ\""},
        {{"abc", "xbc"}, "image \"{^}abc\", file \"{^}xbc\""},
        {{"ab", "abc"}, "image \"ab{^}\", file \"ab{^}c\""}, // one text ends
        {{"a\n\"b\\", "a\n\"c"}, "image \"a\\n\\\"{^}b\\\\\", file \"a\\n\\\"{^}c\""},
        // A difference near the start: the first 60 characters, the rest cut.
        {{a40 + "x" + b70, a40 + "y"}, "image \"" + a40 + "{^}x" + std::string(19, 'b') + "...\", file \"" + a40 + "{^}y\""},
        // Further on: from 20 characters before it.
        {{a50 + "x" + b70, a50 + "y"},
         "image \"..." + std::string(20, 'a') + "{^}x" + std::string(39, 'b') + "...\", file \"..." + std::string(20, 'a') +
             "{^}y\""},
    };
    for (const auto& [texts, shown] : cases) EXPECT_EQ(text_difference(texts.first, texts.second), shown) << texts.first;
}

} // namespace
