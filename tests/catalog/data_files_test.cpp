/*
 * Tests how LoadStoreData, LoadProductData and StoreService::ByArea choose between built-in texts,
 * files on disk and the built-in store table. Each test gets a fresh TempDir holding private "exe"
 * and "cwd" folders, used as the executable folder and working directory. The helper methods write
 * files at the paths the loaders look up: product files under either root, store files under the
 * working directory. Log lines captured from stderr show which source was used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "catalog/areas.h"
#include "catalog/builtin_data.h"
#include "catalog/data_files.h"
#include "catalog/store_service.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// One group holding one product for area "us", so a load that used this file is told apart by its
// part code.
constexpr char kOneProduct[] = R"({"update_time":"t","area_code":"us","products":{
  "X":[{"Model":"File Phone","Capacity":"1TB","Color":"Blue","Code":"MFILE3LL/A","Type":"iphoneduo"}]}})";

// An executable folder and a working directory of their own, so the real
// process folders never take part.
class DataFilesTest : public ::testing::Test {
 protected:
  // dir is declared before folders, so it is constructed first and Sub can already be called here.
  DataFilesTest() : folders{dir.Sub("exe"), dir.Sub("cwd")} {
    ::mkdir(folders.executableDir.c_str(), 0700);
    ::mkdir(folders.workingDir.c_str(), 0700);
  }
  std::string productFile(const char* root, const std::string& code, const std::string& text) {
    return dir.Write(std::string(root) + "/data/product/product_data_" + code + ".json", text);
  }
  std::string storeFile(const std::string& code, const std::string& text) {
    return dir.Write("cwd/data/store/store_" + code + ".json", text);
  }

  TempDir dir;
  DataFolders folders;
};

// cn ships a built-in store text, so the file's R999 is ignored, and the log reports the built-in
// count.
TEST_F(DataFilesTest, BuiltinStoresWinOverAStoreFile) {
  storeFile("cn", R"({"stores":[{"StoreNumber":"R999","CityStoreName":"file"}]})");
  ::testing::internal::CaptureStderr();
  auto data = LoadStoreData("cn", folders);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(data) << data.error().message();
  ASSERT_FALSE(data->Stores.empty());
  EXPECT_EQ(data->Stores[0].StoreNumber, "R320");
  EXPECT_THAT(log, HasSubstr(Sprintf("Loaded embedded store data for cn: %d stores\n",
                                     data->Stores.size())));
}

// Singapore has no built-in store text, so a file is required. The not-found error names the
// working directory's path.
TEST_F(DataFilesTest, StoreFileServesAnAreaWithoutBuiltinStores) {
  auto missing = LoadStoreData("sg", folders);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "store data file not found: " + dir.Sub("cwd/data/store/store_sg.json"));

  // Keys match without regard to case; unknown keys are ignored.
  storeFile("sg", R"({"AREA_CODE":"sg","Stores":[{"storenumber":"R111","CityStoreName":"A"},
                      {"StoreNumber":"R112","Extra":1}]})");
  ::testing::internal::CaptureStderr();
  // Fields missing from a store come back as empty strings. The area code is taken from the file.
  auto data = LoadStoreData("sg", folders);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(data) << data.error().message();
  EXPECT_EQ(data->AreaCode, "sg");
  ASSERT_EQ(data->Stores.size(), 2u);
  EXPECT_EQ(data->Stores[0], (Store{"R111", "A", "", "", ""}));
  EXPECT_THAT(log, HasSubstr("Loaded 2 stores for sg from store_data directory\n"));

  // The three cases are truncated JSON, stores given as an object, and a numeric store number.
  // Each one must fail the load.
  for (const char* bad : {"{", R"({"stores":{}})", R"({"stores":[{"StoreNumber":7}]})"}) {
    storeFile("sg", bad);
    auto malformed = LoadStoreData("sg", folders);
    EXPECT_FALSE(malformed) << bad;
  }
}

// The precedence is: built-in data when no file exists, the working directory's file when only it
// exists, and the executable folder's file first of all.
TEST_F(DataFilesTest, ProductFilePrecedence) {
  // Nothing on disk: the built-in products.
  ::testing::internal::CaptureStderr();
  auto builtin = LoadProductData("us", folders);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("Loaded embedded product data for us\n"));
  ASSERT_TRUE(builtin) << builtin.error().message();
  // Compared as JSON, so any difference in groups or fields is caught.
  EXPECT_EQ(ToJson(*builtin), ToJson(*DecodeJson<ProductData>(*GetProductData("us"), "us")));

  // Only the working directory has a file: it is used.
  std::string cwdFile = productFile("cwd", "us", kOneProduct);
  ::testing::internal::CaptureStderr();
  auto fromCwd = LoadProductData("us", folders);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("Loaded product data for us from " + cwdFile + "\n"));
  ASSERT_TRUE(fromCwd) << fromCwd.error().message();
  EXPECT_EQ(fromCwd->Products.at("X").at(0).Code, "MFILE3LL/A");

  // The executable's folder comes first, and a malformed file there ends the
  // load although a good file and built-in data exist.
  std::string exeFile = productFile("exe", "us", R"({"products":[]})");
  // The executable folder's file has products as an array, and the load fails rather than falling
  // back to the file in cwd or to built-in data.
  auto malformed = LoadProductData("us", folders);
  ASSERT_FALSE(malformed);
  EXPECT_THAT(malformed.error().message(),
              ::testing::StartsWith("failed to parse product data " + exeFile + ": "));
}

// A directory stands at the file's path, so the read fails for a reason other than a missing file.
TEST_F(DataFilesTest, UnreadableProductFileEndsTheLoad) {
  // A folder where the file should be: reading fails for another reason
  // than a missing file, and that failure is returned as it is.
  ::mkdir(dir.Sub("exe/data").c_str(), 0700);
  ::mkdir(dir.Sub("exe/data/product").c_str(), 0700);
  ::mkdir(dir.Sub("exe/data/product/product_data_us.json").c_str(), 0700);
  auto r = LoadProductData("us", folders);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().message(), HasSubstr("product_data_us.json"));
}

// An unknown area has neither a file nor a built-in text.
TEST_F(DataFilesTest, ProductsOfAnUnknownAreaAreNotFound) {
  auto r = LoadProductData("xx", folders);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "product data not found for area xx");
}

// With no Singapore text and no file, ByArea logs the failure and falls back to the built-in
// table. The result is kept per locale, so the second call neither logs nor reads the new file.
TEST_F(DataFilesTest, ByAreaFallsBackToTheStoreTableAndCaches) {
  const Area singapore = *areaFor("sg");
  const auto& table = BuiltinStoreTable().at("en_SG");

  StoreService service;
  ::testing::internal::CaptureStderr();
  std::vector<Store> first = service.ByArea(singapore, folders);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, table);
  EXPECT_THAT(log, HasSubstr("Failed to load store data for sg: store data file not found: "));

  // A file written afterwards is not read: the list is filed for the locale.
  storeFile("sg", R"({"stores":[{"StoreNumber":"R111"}]})");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(service.ByArea(singapore, folders), table);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A fresh service reads the file.
  StoreService fresh;
  EXPECT_EQ(fresh.ByArea(singapore, folders), (std::vector<Store>{{"R111", "", "", "", ""}}));
}

// A file that loads but lists no stores is handled like a failed load. It is logged with "<nil>"
// as its error, and the table is returned.
TEST_F(DataFilesTest, ByAreaTreatsAnEmptyStoreFileAsAFailure) {
  storeFile("sg", R"({"area_code":"sg","stores":[]})");
  StoreService service;
  ::testing::internal::CaptureStderr();
  std::vector<Store> stores = service.ByArea(*areaFor("sg"), folders);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("Failed to load store data for sg: <nil>\n"));
  EXPECT_EQ(stores, BuiltinStoreTable().at("en_SG"));
}

// An unknown locale has no table entry either, so the result is empty.
TEST_F(DataFilesTest, ByAreaOfAnAreaWithoutAnyStoresIsEmpty) {
  StoreService service;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(service.ByArea(Area{"x", "xx_XX", "xx"}, folders).empty());
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace pickwell
