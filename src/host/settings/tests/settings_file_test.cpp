/*
 * Exercises loading and storing against real files in a temporary folder made anew for each test.
 * The tests cover what is created, kept or refused: missing folders, modes, owners, malformed
 * text, links, and things that are not regular files. Refusals are checked by their wording as
 * well, since that tells the user the fix. The tests that give files to another user skip
 * themselves unless run as root.
 */
#include "host/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "host/process/tests/file_text.h"

namespace sentrik::host {
namespace {

struct SettingsFileTest : ::testing::Test {
  std::string folder;
  std::string path;

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a string it can change.
    std::string pattern = ::testing::TempDir() + "sentrik-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    // The "deeper" folder is not made here: some tests need it missing, and the others make it
    // themselves or through write().
    path = folder + "/deeper/sentrik.conf";
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0); }

  void write(const std::string& text, mode_t mode) {
    // The result is ignored because the folder may be there from an earlier call in the same test.
    mkdir((folder + "/deeper").c_str(), 0700);
    std::ofstream(path) << text;
    // The stream creates the file with a mode cut by the umask and leaves an existing file's mode
    // alone, so the wanted mode is set explicitly.
    chmod(path.c_str(), mode);
  }
  static ConfigPath at(const std::string& file) { return {file, ConfigSource::kCommandLine}; }
  std::string read() { return testing::file_text(path); }
  mode_t mode() {
    struct stat st;
    stat(path.c_str(), &st);
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky.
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
  // The refusal must also have left nothing behind: the folder is still missing.
  ASSERT_NE(access((folder + "/deeper").c_str(), F_OK), 0);
  // The same path, now said to come from the default place, is enough for the folder to be made.
  ASSERT_TRUE(store_setting({path, ConfigSource::kDefault}, kOwnerKey, "Ann"));
  EXPECT_EQ(mode(), 0600u);
  // With the folder there, a path from the command line is accepted too. This second store must
  // keep the owner line written by the first, as the load below shows.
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
  // The -A option lists hidden names as well, so a leftover temporary file would raise the count
  // above one even if its name began with a dot.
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
  // None of these has a write bit for group or others, so the default check passes. 0610 gives the
  // group no read bit, yet kOwnerOnly refuses it, as that check masks all of group's and others'
  // bits: 0610 & 077 is 010.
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
  // Root can open the file whoever owns it, so the refusal comes from comparing the owner with the
  // effective user, not from a failed open.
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
  // The old text is parsed before anything is written, so one bad line stops the store even though
  // the key being set is another one.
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
  // A relative target counts from the folder the link is in, so this leads to the file in
  // "deeper". The second link has an absolute target, which puts both kinds in one chain.
  ASSERT_EQ(symlink("deeper/sentrik.conf", link.c_str()), 0);
  ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);
  ASSERT_TRUE(store_setting(at(chained), kOwnerKey, "Bo"));
  EXPECT_EQ(read(), "# kept elsewhere\nowner = Bo\n");
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(chained.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A link to a file not made yet makes it.
  const std::string fresh = folder + "/fresh.conf";
  // The link dangles, but the folder its target belongs in exists, so the store is not refused for
  // a missing folder.
  ASSERT_EQ(symlink("deeper/new.conf", fresh.c_str()), 0);
  ASSERT_TRUE(store_setting(at(fresh), kOwnerKey, "Cy"));
  EXPECT_EQ(load_settings(at(folder + "/deeper/new.conf"))->values.owner, "Cy");
  ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A FIFO as the settings file waits for a writer that never comes, were it
// opened plainly: every command that reads or writes the file refuses it at
// once instead, naming it.
TEST_F(SettingsFileTest, AFifoOrADeviceIsRefusedAtOnce) {
  mkdir((folder + "/deeper").c_str(), 0700);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string fifo = "the settings file " + path + " is a FIFO (named pipe), not a regular file";
  // Compared whole rather than searched for a part, so the three ways in must give the same reason
  // and the same cure.
  EXPECT_EQ(load_settings(at(path)).why(), fifo + "; give --config a settings file");
  EXPECT_EQ(store_setting(at(path), kOwnerKey, "Bo").why(), fifo + "; give --config a settings file");
  EXPECT_EQ(settings_can_be_stored(at(path)).why(), fifo + "; give --config a settings file");
  // Reading this device would never reach an end, so it has to be refused by its type.
  EXPECT_NE(load_settings(at("/dev/zero")).why().find("/dev/zero is a character device, not a regular file"),
            std::string::npos);
  // The FIFO must go first: write() would open it for writing and wait for a reader.
  ASSERT_EQ(unlink(path.c_str()), 0);
  // One KiB above the 64 KiB limit. The text is a single comment line, which would parse, so only
  // its size can be the reason for the refusal.
  write(std::string(65 * 1024, '#'), 0600);
  EXPECT_NE(load_settings(at(path)).why().find("is too large"), std::string::npos);
}

// Root writes only along folders and links of root's or the caller's own: a
// link another user controls could point root's write at any file, and a
// folder of theirs could hold anything by the time the file is written.
TEST_F(SettingsFileTest, RootWritesOnlyAlongAWayNoOtherUserControls) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  constexpr uid_t kNobody = 65534;
  const std::string victim = folder + "/victim";  // root's file, out of the other user's reach
  std::ofstream(victim) << "# root's own\n";
  mkdir((folder + "/theirs").c_str(), 0700);
  ASSERT_EQ(chown((folder + "/theirs").c_str(), kNobody, kNobody), 0);
  mkdir((folder + "/open").c_str(), 0777);
  // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022, which would leave the
  // folder closed to others and the case untested. The sticky folder gets the same treatment.
  chmod((folder + "/open").c_str(), 0777);
  mkdir((folder + "/sticky").c_str(), 01777);
  chmod((folder + "/sticky").c_str(), 01777);
  ASSERT_EQ(symlink(victim.c_str(), (folder + "/sticky/link.conf").c_str()), 0);
  // lchown gives away the link itself; chown would follow it and give away the victim file.
  ASSERT_EQ(lchown((folder + "/sticky/link.conf").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(symlink("sticky/link.conf", (folder + "/via.conf").c_str()), 0);  // root's link to theirs
  ASSERT_EQ(symlink("theirs", (folder + "/to-theirs").c_str()), 0);
  // The line is valid, so the refusal can only come from who owns the file, not from parsing.
  std::ofstream(folder + "/sticky/planted.conf") << "check = account\n";  // their lines, for root's file
  ASSERT_EQ(chown((folder + "/sticky/planted.conf").c_str(), kNobody, kNobody), 0);
  // Each `why` is what must follow "cannot write the settings file <path>: ". The texts expect the
  // system to know uid 65534 by the name nobody. For via.conf the link blamed is the second one on
  // the way, as the first is root's.
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {folder + "/sticky/link.conf", "the symbolic link " + folder + "/sticky/link.conf belongs to user nobody "
                                     "(uid 65534), who is neither root nor you and could point it anywhere"},
      {folder + "/via.conf", "the symbolic link " + folder + "/sticky/link.conf belongs to user nobody"},
      {folder + "/theirs/sentrik.conf", "the folder " + folder + "/theirs belongs to user nobody (uid 65534), who is "
                                        "neither root nor you and could put anything in its place"},
      {folder + "/to-theirs/new/sentrik.conf", "the folder " + folder + "/theirs belongs to user nobody"},
      {folder + "/sticky/planted.conf", "the file " + folder + "/sticky/planted.conf belongs to user nobody (uid "
                                        "65534), who is neither root nor you and could have put anything in it"},
      {folder + "/open/sentrik.conf",
       "the folder " + folder + "/open can be changed by other users, who could put anything in its place"},
  };
  for (const auto& c : cases) {
    const Result<void> stored = store_setting(at(c.path), kOwnerKey, "Bo");
    EXPECT_FALSE(stored) << c.path;
    EXPECT_NE(stored.why().find("cannot write the settings file " + c.path + ": " + c.why), std::string::npos)
        << stored.why();
    // The check made before a password is typed must refuse with the very words of the store
    // itself, or the user would type it for nothing.
    EXPECT_EQ(settings_can_be_stored(at(c.path)).why(), stored.why());
  }
  EXPECT_EQ(testing::file_text(victim), "# root's own\n");
  // Lists what is inside the two folders, leaving out the folders themselves. The path through
  // "to-theirs/new" would show up here had its missing folder been made before the refusal.
  EXPECT_EQ(std::system(("test -z \"$(find '" + folder + "/theirs' '" + folder + "/open' -mindepth 1)\"").c_str()), 0)
      << "something was made on the way";
  // Root's own link in the sticky folder is root's to follow.
  ASSERT_EQ(symlink(victim.c_str(), (folder + "/sticky/root.conf").c_str()), 0);
  // The folder is as writable as "open", which was refused; the sticky bit makes the difference,
  // since there other users cannot rename or remove an entry that is root's.
  ASSERT_TRUE(store_setting(at(folder + "/sticky/root.conf"), kOwnerKey, "Bo"));
  // The file had no owner line, so one is added at the end, and no header, because the text was
  // not empty.
  EXPECT_EQ(testing::file_text(victim), "# root's own\nowner = Bo\n");
}

TEST_F(SettingsFileTest, TheFixForAFolderNamesWhereTheFileCameFrom) {
  mkdir((folder + "/deeper").c_str(), 0700);
  const struct {
    ConfigSource source;
    const char* fix;
  } cases[] = {
      {ConfigSource::kCommandLine, "give --config a settings file"},
      {ConfigSource::kEnvironment, "point SENTRIK_CONFIG at a settings file"},
      {ConfigSource::kDefault, "move it away, or name another file with --config"},
  };
  // The path is the same folder each time, so only the source can change the advice.
  for (const auto& c : cases) {
    const Result<LoadedSettings> loaded = load_settings({folder + "/deeper", c.source});
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.why().find(std::string("not a regular file; ") + c.fix), std::string::npos)
        << loaded.why();
  }
}

}  // namespace
}  // namespace sentrik::host
