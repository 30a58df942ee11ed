/*
 * Tests Offer, the single read of a fetched manifest. ReadOffer keeps the exact text and pulls out
 * each value once, expanding URL templates against a base URL. FilesToInstall narrows the list
 * when the manifest is signed. InstallButtonLabel and IsNewerThanInstalled share one version rule,
 * and RemovalsToDo turns the "Remove" list into the files an update may delete.
 */
#include "core/offer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

TEST(ReadOfferTest, ReadsEveryValueOnceWithTheFilesOfTheList) {
  const std::string text = R"({"AppName":"办公助手","AppDes":"让办公更简单","Vison":"2.4.1",
    "VSTO":"[host][vision]/vstor_redist.exe","VSTOHash":"ab12","Cmd":"tools/post.exe",
    "Expires":"2027-01-01","Files":[
      {"url":"[host][vision]/a.dll","path":"bin/a.dll","hash":"AA","size":12},
      {"url":"[host]b.txt","path":"b.txt"},
      {"url":"[host]c.txt","path":"../c.txt","hash":"CC"}]})";
  // With the given base, "[host][vision]" expands to that base plus the version. The "../c.txt"
  // entry is dropped and the other entries keep their order.
  const Offer offer = ReadOffer(text, "http://files.test/");
  EXPECT_EQ(offer.text, text) << "the exact bytes, for the signature and the kept copy";
  EXPECT_EQ(offer.name, "办公助手");
  EXPECT_EQ(offer.description, "让办公更简单");
  EXPECT_EQ(offer.version, "2.4.1");
  EXPECT_EQ(offer.vstoUrl, "http://files.test/2.4.1/vstor_redist.exe");
  EXPECT_EQ(offer.vstoHash, "ab12");
  EXPECT_EQ(offer.command, "tools/post.exe");
  EXPECT_EQ(offer.expires, "2027-01-01");
  ASSERT_EQ(offer.files.size(), 2u) << "the path that leaves the directory is not accepted";
  EXPECT_EQ(offer.files[0].url, "http://files.test/2.4.1/a.dll");
  EXPECT_EQ(offer.files[0].path, "bin\\a.dll");
  EXPECT_EQ(offer.files[0].size, 12u);
  EXPECT_EQ(offer.files[1].path, "b.txt");
}

TEST(ReadOfferTest, DefaultsStandInForAMissingNameAndDescription) {
  struct Row {
    const char* text;
    const char* name;
    const char* description;
  } rows[] = {{R"({"Vison":"1"})", "Tessaro", "让办公更简单"},
              {R"({"AppName":"","AppDes":""})", "Tessaro", "让办公更简单"},
              {R"({"AppName":"办公助手","AppDes":"插件"})", "办公助手", "插件"}};
  // An empty name or description falls back to the default, just as a missing one does. An empty
  // text reads as an offer with no files.
  for (const Row& r : rows) {
    const Offer offer = ReadOffer(r.text);
    EXPECT_EQ(offer.NameOrDefault(), r.name) << r.text;
    EXPECT_EQ(offer.DescriptionOrDefault(), r.description) << r.text;
  }
  EXPECT_EQ(ReadOffer("").text, "");
  EXPECT_TRUE(ReadOffer("").files.empty());
}

TEST(ReadOfferTest, ASignedManifestInstallsOnlyItsHashedAndSizedEntries) {
  const Offer offer = ReadOffer(R"({"Files":[{"url":"u","path":"a","hash":"11","size":1},
    {"url":"u","path":"b","size":2},{"url":"u","path":"c","hash":"33","size":"3"},
    {"url":"u","path":"d","hash":"44"},{"url":"u","path":"e","hash":"55","size":0}]})");
  std::vector<std::string> unsigned_, signed_;
  for (const FileEntry& e : offer.FilesToInstall(false)) unsigned_.push_back(e.path);
  // A signed manifest installs only entries that have both a non-empty hash and a size. A quoted
  // size counts, and so does 0, which means an empty file. Unsigned, every entry is installed.
  for (const FileEntry& e : offer.FilesToInstall(true)) signed_.push_back(e.path);
  EXPECT_EQ(unsigned_, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(signed_, (std::vector<std::string>{"a", "c", "e"})) << "an empty file's 0 is a size";
}

TEST(ReadOfferTest, AnEmptyHashIsNoHashForASignedManifest) {
  const Offer offer = ReadOffer(R"({"Files":[{"url":"u","path":"a","hash":"AB","size":9},
    {"url":"u","path":"b","size":9},{"url":"u","path":"c","hash":"","size":9}]})");
  // Here "hash":"" is treated as no hash, so "c" is dropped when signed.
  EXPECT_EQ(offer.FilesToInstall(false).size(), 3u);
  const auto signed_list = offer.FilesToInstall(true);
  ASSERT_EQ(signed_list.size(), 1u);
  EXPECT_EQ(signed_list[0].path, "a");
}

// One rule for the button's label, the version tag's colour and the release tool's report.
TEST(InstallButtonLabelTest, FollowsTheInstalledVersion) {
  struct Row {
    const char* offered;
    std::optional<std::string> installed;
    const char* label;
    bool newer;
  } rows[] = {
      {"1.0.0.6", std::nullopt, "立即安装", true},
      {"", std::nullopt, "立即安装", false},
      {"1.0.0.6", "1.0.0.5", "一键更新", true},
      {"1.0.0.10", "1.0.0.9", "一键更新", true},  // by number, not by text
      {"1.0.0.5", "1.0.0.5", "覆盖安装", false},
      {"1.0.0.5", "1.0.0.5.0", "覆盖安装", false},  // a missing component counts as 0
      {"1.0.0.4", "1.0.0.5", "覆盖安装", false},
      {"", "1.0.0.5", "覆盖安装", false},
      {"1.0", "", "一键更新", true},  // an installed copy of unknown version
  };
  // Versions compare by number per component, with missing components counting as 0. An installed
  // copy of unknown (empty) version is offered as an update and counts as newer. An empty offered
  // version is never newer.
  for (const Row& r : rows) {
    const std::string where = std::string(r.offered) + " over " + r.installed.value_or("(none)");
    EXPECT_STREQ(InstallButtonLabel(r.offered, r.installed), r.label) << where;
    EXPECT_EQ(IsNewerThanInstalled(r.offered, r.installed.value_or("")), r.newer) << where;
  }
}

// "Remove": what an update removes is only a file an earlier release listed and this one no
// longer lists, inside the install directory.
TEST(OfferTest, RemovalsAreOnlyDroppedFilesInsideTheInstallDirectory) {
  const Offer offer = ReadOffer(
      R"({"Vison": "2", "Remove": ["x64/lib/old.dll", "docs\\Old.TXT", "../outside.dll",
      "C:\\Windows\\x.dll", ".tessaro-staging/a", "kept.dll", "never-listed.dll",
      "x64/lib/old.dll", 7],
      "Files": [{"url": "u", "path": "kept.dll", "hash": "h"}]})");
  // Every string in "Remove" is kept as written, duplicates included. The non-string 7 is skipped.
  EXPECT_EQ(offer.removals.size(), 8u) << "every string, as written";
  const std::vector<std::string> before = {"x64\\lib\\old.dll", "docs\\old.txt", "kept.dll",
                                           "..\\outside.dll"};
  // A removal must have been listed before, ignoring case and slash direction. It must not be
  // listed now and must stay inside the directory. It is returned once, with backslashes but its
  // own letter case, which is why the result holds "docs\\Old.TXT".
  EXPECT_EQ(RemovalsToDo(offer.removals, before, offer.files),
            (std::vector<std::string>{"x64\\lib\\old.dll", "docs\\Old.TXT"}));
  EXPECT_TRUE(RemovalsToDo(offer.removals, {}, offer.files).empty()) << "nothing listed before";
  // A "Remove" that is not an array gives no removals.
  EXPECT_TRUE(ReadOffer(R"({"Remove": "x.dll"})").removals.empty()) << "no array, no removals";
}

}  // namespace
}  // namespace core
