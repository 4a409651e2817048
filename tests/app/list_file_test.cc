#include "app/list_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "app/list_fixture.h"

namespace qlist::testing {
namespace {

// The records of `text` read one at a time, the plain way: skip blanks, CRs
// and LFs; take bytes up to a comma, CR, LF or the end.
std::vector<std::string> ReferenceRecords(const std::string& text) {
  std::vector<std::string> records;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i == text.size()) return records;
    std::string record;
    while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
      record += text[i++];
    }
    records.push_back(record);
    if (i < text.size()) ++i;  // the end of the record
  }
}

std::vector<std::string> Scan(const std::string& path, const ListKey& key) {
  std::vector<std::string> found;
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  ScanRecords(
      fd, key, [&found](std::string_view r) { found.emplace_back(r); }, 0);
  ::close(fd);
  return found;
}

class ListFileTest : public ListTest {};

TEST_F(ListFileTest, RandomListsGiveTheRecordsOfAPlainReaderForEveryKind) {
  // Text from a small alphabet so that keys, blanks, commas, quotes and line
  // ends meet often, in lists a few windows long so records cross the
  // windows' edges.
  std::mt19937 rng(1993);
  const std::string alphabet = "  ,\r\n\r\n61MA-7\"";
  const std::vector<ListKey> keys = {
      {MatchRule::kFirstThree, "617"},
      {MatchRule::kFirstThree, "61"},
      {MatchRule::kFirstThree, ""},
      {MatchRule::kContains, "MA  "},
      {MatchRule::kContains, "  "},
      {MatchRule::kContains, "-"},
      {MatchRule::kContains, ""},
      {MatchRule::kContains, "6,1"},
      // Keys found by their rarest byte, and first-three keys with blanks.
      {MatchRule::kContains, "\""},
      {MatchRule::kContains, "7-\"M"},
      {MatchRule::kFirstThree, "M 6"},
      {MatchRule::kFirstThree, " 61"},
      {MatchRule::kFirstThree, "\"-A"},
  };
  for (int round = 0; round < 6; ++round) {
    std::string text;
    const std::size_t size = kWindowBytes * (round % 3) + 5000 + rng() % 3000;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    while (text.size() < size) text += alphabet[pick(rng)];
    WriteFile("list", text);
    const std::vector<std::string> all = ReferenceRecords(text);
    for (const ListKey& key : keys) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " key '" << key.key << "'");
      std::vector<std::string> want;
      for (const auto& r : all) {
        if (RecordMatches(r, key)) want.push_back(r);
      }
      EXPECT_EQ(Scan("list", key), want);
    }
  }
}

TEST_F(ListFileTest, ARunLongerThanTheWindowComesInWindowSizedRecords) {
  const std::string run(kWindowBytes * 2 + 10, 'x');
  WriteFile("list", "a@\r\n" + run + "\r\nb@\r\n");
  const std::vector<std::string> found = Scan("list", {MatchRule::kContains, ""});
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0], "a@");
  EXPECT_EQ(found[1].size(), kWindowBytes);
  EXPECT_EQ(found[1] + found[2] + found[3], run);
  EXPECT_EQ(found[4], "b@");
  EXPECT_EQ(Scan("list", {MatchRule::kContains, "@"}), std::vector<std::string>({"a@", "b@"}));
}

TEST_F(ListFileTest, BlanksCutAtTheWindowAndEndedByACommaAreAnEmptyRecord) {
  for (const std::size_t run : {kWindowBytes, 2 * kWindowBytes}) {
    SCOPED_TRACE(run);
    WriteFile("list", "a\r\n" + std::string(run, ' ') + ",y\r\n" + std::string(run, ' ') + "\r\n");
    EXPECT_EQ(Scan("list", {MatchRule::kFirstThree, ""}), std::vector<std::string>({""}));
    EXPECT_EQ(Scan("list", {MatchRule::kContains, ""}), std::vector<std::string>({"a", "y"}));
  }
}

TEST_F(ListFileTest, TheEndAfterARunCutAtTheWindowEndsThatRunNotAnEmptyRecord) {
  const std::size_t w = kWindowBytes;
  struct Case {
    std::size_t run;
    std::string after;
    std::vector<std::string> records;  // the run's pieces by size, then the rest
  };
  const Case cases[] = {
      {w, ",y\r\n", {"W", "y"}},      {w, "\r\ny", {"W", "y"}},    {w, ",,y", {"W", "", "y"}},
      {w, "\r\n,y", {"W", "", "y"}},  {w - 1, ",y", {"W-1", "y"}}, {w + 1, ",y", {"W", "x", "y"}},
      {2 * w, ",y", {"W", "W", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "run " << c.run << " then '" << c.after << "'");
    WriteFile("list", "a\r\n" + std::string(c.run, 'x') + c.after);
    std::vector<std::string> want = {"a"};
    for (const std::string& r : c.records) {
      want.push_back(r == "W" ? std::string(w, 'x') : r == "W-1" ? std::string(w - 1, 'x') : r);
    }
    // Records compared by size and first byte, so a failure prints short.
    const auto brief = [](const std::vector<std::string>& records) {
      std::vector<std::string> out;
      for (const std::string& r : records) out.push_back(std::to_string(r.size()) + r.substr(0, 1));
      return out;
    };
    // The empty key of the first-three rule takes the empty records only;
    // the empty contains-key every other one.
    for (const ListKey& key :
         {ListKey{MatchRule::kFirstThree, ""}, ListKey{MatchRule::kContains, ""},
          ListKey{MatchRule::kContains, "y"}}) {
      std::vector<std::string> matching;
      for (const std::string& r : want) {
        if (RecordMatches(r, key)) matching.push_back(r);
      }
      EXPECT_EQ(brief(Scan("list", key)), brief(matching)) << "key '" << key.key << "'";
    }
  }
}

}  // namespace
}  // namespace qlist::testing
