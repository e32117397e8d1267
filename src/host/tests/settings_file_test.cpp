/*
 * Tests loading and storing settings against real files: which files are refused and in what
 * words, and what a store keeps, replaces or creates. Each test gets a fresh temporary folder, and
 * its settings path lies one folder deeper, in a place that does not exist until write(), a store
 * or the test itself makes it. Modes are set and read back on the disk, so the checks cover what
 * the file system holds and not only what the calls return.
 */
#include "host/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "host/tests/file_text.h"

namespace sentrik::host {
namespace {

struct SettingsFileTest : ::testing::Test {
  std::string folder;
  std::string path;

  void SetUp() override {
    // mkdtemp() puts the real name over the X's in place, so it needs a string it may change, and
    // `pattern` holds the folder's name afterwards.
    std::string pattern = ::testing::TempDir() + "sentrik-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    path = folder + "/deeper/sentrik.conf";
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0); }

  // May be called again in one test: mkdir() then fails without harm and the text is replaced. The
  // mode is set by chmod() because a new file's mode is cut by the umask (0666 under 022 gives
  // 0644) and an existing file keeps its old one.
  void write(const std::string& text, mode_t mode) {
    mkdir((folder + "/deeper").c_str(), 0700);
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
  }
  // Any source but the default will do for most tests; it matters where a store meets a missing
  // folder.
  static ConfigPath at(const std::string& file) { return {file, ConfigSource::kCommandLine}; }
  std::string read() { return testing::file_text(path); }
  mode_t mode() {
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
};

TEST_F(SettingsFileTest, AMissingFileIsNotAnError) {
  const Result<LoadedSettings> loaded = load_settings(at(path));
  ASSERT_TRUE(loaded) << loaded.why();
  EXPECT_FALSE(loaded->found);
}

// Only the default place is made when missing; a folder missing elsewhere
// is refused, since it is most likely a slip in the name.
TEST_F(SettingsFileTest, StoringMakesTheFolderOfTheDefaultPlaceAndAPrivateFile) {
  const Result<void> elsewhere = store_setting(at(path), kOwnerKey, "Ann");
  ASSERT_FALSE(elsewhere);
  EXPECT_NE(elsewhere.why().find("the folder " + folder + "/deeper of the settings file " + path + " does not exist"),
            std::string::npos) << elsewhere.why();
  // The refused store must not have made the folder on its way.
  ASSERT_NE(access((folder + "/deeper").c_str(), F_OK), 0);
  // The same path as above: only the source differs, and that alone decides whether the folder is
  // made.
  ASSERT_TRUE(store_setting({path, ConfigSource::kDefault}, kOwnerKey, "Ann"));
  EXPECT_EQ(mode(), 0600u);
  // Now that the folder exists, a path from the command line is accepted. The owner stored before
  // must outlive this second store, as the load below checks.
  ASSERT_TRUE(store_setting(at(path), kPasswordKey, "$argon2id$hash"));
  const Result<LoadedSettings> loaded = load_settings(at(path));
  ASSERT_TRUE(loaded) << loaded.why();
  EXPECT_EQ(loaded->values.owner, "Ann");
  EXPECT_EQ(loaded->values.password, "$argon2id$hash");
  struct stat st;
  stat((folder + "/deeper").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsFileTest, StoringKeepsCommentsAndLeavesNoTemporaryFile) {
  write("# my lock\nowner = Ann\n", 0600);
  ASSERT_TRUE(store_setting(at(path), kOwnerKey, "Bo"));
  EXPECT_EQ(read(), "# my lock\nowner = Bo\n");
  // ls -A lists hidden names too, so a count of one means the settings file is alone in its
  // folder.
  EXPECT_EQ(std::system(("test $(ls -A '" + folder + "/deeper' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(SettingsFileTest, RefusesAFileOthersCanChange) {
  // Write permission for the group alone, for others alone, and for both.
  for (mode_t unsafe : {0620, 0602, 0666}) {
    write("owner = Ann\n", unsafe);
    const Result<LoadedSettings> loaded = load_settings(at(path));
    EXPECT_FALSE(loaded) << std::oct << unsafe;
    EXPECT_NE(loaded.why().find("chmod 600 " + path), std::string::npos) << loaded.why();
  }
  // Storing a setting writes a new file of mode 0600, which mends it.
  ASSERT_TRUE(store_setting(at(path), kOwnerKey, "Bo"));
  EXPECT_EQ(mode(), 0600u);
  EXPECT_TRUE(load_settings(at(path)));
}

TEST_F(SettingsFileTest, ReadableByOthersIsNoDangerUnlessOnlyItsOwnerMayRead) {
  // The default readers accept all four modes, and kOwnerOnly refuses them all. 0610 gives the
  // group the execute bit but no read bit, and is still expected to be refused.
  for (mode_t readable : {0644, 0640, 0604, 0610}) {
    write("owner = Ann\n", readable);  // only a hash is in it
    EXPECT_TRUE(load_settings(at(path))) << std::oct << readable;
    const Result<LoadedSettings> loaded = load_settings(at(path), SettingsReaders::kOwnerOnly);
    EXPECT_FALSE(loaded) << std::oct << readable;
    EXPECT_NE(loaded.why().find("can be read by other users; fix it with: chmod 600 " + path), std::string::npos)
        << loaded.why();
  }
  write("owner = Ann\n", 0600);
  EXPECT_TRUE(load_settings(at(path), SettingsReaders::kOwnerOnly));
}

TEST_F(SettingsFileTest, RefusesAFileOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  write("owner = Ann\n", 0600);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  const Result<LoadedSettings> loaded = load_settings(at(path));
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.why().find("belongs to user id 65534"), std::string::npos) << loaded.why();
}

TEST_F(SettingsFileTest, AMalformedFileIsRefusedAndNeverOverwritten) {
  write("owner = Ann\nnonsense\n", 0600);
  const Result<LoadedSettings> loaded = load_settings(at(path));
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.why().find(path + " is malformed on line 2"), std::string::npos) << loaded.why();
  const Result<void> stored = store_setting(at(path), kPasswordKey, "$argon2id$x");
  EXPECT_NE(stored.why().find("malformed on line 2"), std::string::npos) << stored.why();
  EXPECT_EQ(read(), "owner = Ann\nnonsense\n");
}

TEST_F(SettingsFileTest, RefusesAFolderGivenAsTheFile) {
  mkdir((folder + "/deeper").c_str(), 0700);
  const Result<LoadedSettings> loaded = load_settings(at(folder + "/deeper"));
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.why().find("not a regular file"), std::string::npos) << loaded.why();
}

TEST_F(SettingsFileTest, ASymbolicLinkIsKeptAndItsTargetRewritten) {
  // Settings kept in a folder of their own, linked from where sentrik looks.
  write("# kept elsewhere\nowner = Ann\n", 0600);
  const std::string link = folder + "/link.conf";
  const std::string chained = folder + "/chained.conf";
  ASSERT_EQ(symlink("deeper/sentrik.conf", link.c_str()), 0);
  // A chain of two links: chained.conf leads by a full path to link.conf, which leads to
  // deeper/sentrik.conf, relative to the link's own folder.
  ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);
  ASSERT_TRUE(store_setting(at(chained), kOwnerKey, "Bo"));
  EXPECT_EQ(read(), "# kept elsewhere\nowner = Bo\n");
  struct stat st;
  // lstat() looks at the link itself; a store that put its new file in the link's place would show
  // a regular file here.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(chained.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A link to a file not made yet makes it.
  const std::string fresh = folder + "/fresh.conf";
  // The link dangles, but the folder it leads to was made by write() above, so a path from the
  // command line may be stored.
  ASSERT_EQ(symlink("deeper/new.conf", fresh.c_str()), 0);
  ASSERT_TRUE(store_setting(at(fresh), kOwnerKey, "Cy"));
  EXPECT_EQ(load_settings(at(folder + "/deeper/new.conf"))->values.owner, "Cy");
  ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(SettingsFileTest, TheFixForAFolderNamesWhereTheFileCameFrom) {
  mkdir((folder + "/deeper").c_str(), 0700);
  // One folder is loaded three times with only the source changed, so a difference in the advice
  // can come from the source alone.
  const struct {
    ConfigSource source;
    const char* fix;
  } cases[] = {
      {ConfigSource::kCommandLine, "give --config a settings file"},
      {ConfigSource::kEnvironment, "point SENTRIK_CONFIG at a settings file"},
      {ConfigSource::kDefault, "move it away, or name another file with --config"},
  };
  for (const auto& c : cases) {
    const Result<LoadedSettings> loaded = load_settings({folder + "/deeper", c.source});
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.why().find(std::string("not a regular file; ") + c.fix), std::string::npos)
        << loaded.why();
  }
}

}  // namespace
}  // namespace sentrik::host
