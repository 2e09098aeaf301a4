// The vector search against std::string_view::find, at every offset around block edges.
#include "cli/common/text_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The text in a buffer of exactly its size, so that the sanitizer sees any read past its end.
class ExactText {
public:
    explicit ExactText(const std::string& text) : data_(new char[text.size()]), size_(text.size())
    {
        std::copy(text.begin(), text.end(), data_.get());
    }
    [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

TEST(TextSearchTest, FindsWhatFindFindsAtEveryPositionAndLength)
{
    const std::string needle = ",F4BD9E,";
    for (std::size_t length = needle.size(); length < 200; ++length) {
        for (std::size_t at = 0; at + needle.size() <= length; ++at) {
            std::string text(length, 'F');
            // Decoys that share the probe bytes but not the whole needle.
            for (std::size_t i = 0; i + 8 <= length; i += 11)
                text.replace(i, 8, ",F4BD9X,");
            text.replace(at, needle.size(), needle);
            const ExactText exact(text);
            ASSERT_EQ(cli::findText(exact.view(), needle), text.find(needle)) << "length " << length << " at " << at;
        }
    }
}

TEST(TextSearchTest, StartsFromTheGivenPosition)
{
    const ExactText text(std::string(100, '-') + ",00AB12," + std::string(100, '-') + ",00AB12,");
    const std::size_t first = cli::findText(text.view(), ",00AB12,");
    ASSERT_EQ(first, 100u);
    EXPECT_EQ(cli::findText(text.view(), ",00AB12,", first + 1), 208u);
    EXPECT_EQ(cli::findText(text.view(), ",00AB12,", 209), std::string_view::npos);
}

TEST(TextSearchTest, AbsentShortAndOversizedNeedles)
{
    const ExactText text(std::string(1000, 'A'));
    EXPECT_EQ(cli::findText(text.view(), ",000000,"), std::string_view::npos);
    EXPECT_EQ(cli::findText(text.view(), "AB"), std::string_view::npos);
    EXPECT_EQ(cli::findText(text.view(), "AA"), 0u);
    EXPECT_EQ(cli::findText(text.view(), std::string(1001, 'A')), std::string_view::npos);
    EXPECT_EQ(cli::findText({}, ",00,"), std::string_view::npos);
}

}  // namespace
