#include <quendral/convert/TextIndex.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendral::convert {
namespace {

/// Texts that are told apart only by what a slot keeps or by their whole text: the empty text,
/// texts as long as a head and one longer, texts alike in their head and length, and texts of 255
/// bytes and more, whose length a head holds no longer.
std::vector<std::string> awkwardTexts() {
    std::vector<std::string> texts = {"",
                                      "a",
                                      "b",
                                      "ab",
                                      "ba",
                                      std::string(1, '\0'),
                                      std::string("a\0", 2),
                                      "new_n1234_",
                                      "new_n12345_",
                                      "new_n123456_",
                                      "new_n123457_",
                                      "new_n1234567_",
                                      "\\a[3]"};
    for (const std::size_t length : {254, 255, 256, 300})
        for (const char last : {'x', 'y'})
            texts.push_back(std::string(length - 1, 'q') + last);
    for (int i = 0; i < 2000; ++i) // enough to grow the slots many times
        texts.push_back("n" + std::to_string(i));
    return texts;
}

template <typename Index> void findsEachTextAsItsOwn() {
    const std::vector<std::string> texts = awkwardTexts();
    const auto textOf = [&](std::uint32_t id) -> std::string_view { return texts[id]; };
    Index index;
    EXPECT_EQ(index.find("a", textOf), Index::none);
    for (std::uint32_t id = 0; id < texts.size(); ++id)
        ASSERT_EQ(index.insert(id, textOf), id) << texts[id];
    EXPECT_EQ(index.size(), texts.size());
    for (std::uint32_t id = 0; id < texts.size(); ++id)
        EXPECT_EQ(index.find(texts[id], textOf), id) << texts[id];
    for (const std::string &absent :
         {std::string("c"), std::string("new_n123458_"), std::string(255, 'q'),
          std::string("n2000"), std::string("a\0\0", 3)})
        EXPECT_EQ(index.find(absent, textOf), Index::none) << absent;
    // A text added again finds the index that has it.
    std::vector<std::string> again = texts;
    again.insert(again.end(), texts.begin(), texts.end());
    const auto againOf = [&](std::uint32_t id) -> std::string_view { return again[id]; };
    Index twice;
    for (std::uint32_t id = 0; id < again.size(); ++id)
        EXPECT_EQ(twice.insert(id, againOf), id % texts.size());
}

TEST(TextIndexTest, FindsEachTextAsItsOwn) {
    findsEachTextAsItsOwn<TextIndex>();
}

} // namespace
} // namespace quendral::convert
