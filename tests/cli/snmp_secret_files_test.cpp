// net-snmp's configuration files checked before they are read: a secret that group or others can
// read is refused wherever it is (the files of both names, what includeFile and includeDir name).
#include "cli/snmp/secret_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Each test builds a throwaway folder of configuration files with chosen text and modes, then asks
// exposedSecret whether one of them gives a secret away. SetUp makes the folder, write fills it,
// check runs the search over that folder alone, and TearDown removes it. The answer is an optional
// string: no value means nothing to refuse, and a value is a message that names the offending
// path.
class SecretFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string, and folder_
        // takes it only after the call has filled in the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "qn-snmp-secrets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& text, mode_t mode)
    {
        const std::string path = folder_ + "/" + name;
        // Lets a name carry a subfolder, such as parts/a.conf.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the mode changes and before check reads the file.
        std::ofstream(path) << text;
        // The mode is set afterwards because the umask trims the mode of a new file: under 022, a
        // file meant to be 0664 would end up 0644.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    std::optional<std::string> check() { return cli::snmp::exposedSecret({folder_}, "quistral-cli"); }

    std::string folder_;
};

TEST_F(SecretFilesTest, RefusesASecretOthersCanRead)
{
    struct Case {
        const char* file;
        const char* text;
        mode_t mode;
        bool refused;
    };
    for (const Case& c : {Case{"snmp.conf", "defSecurityName alice\ndefAuthPassphrase a secret\n", 0644, true},
                          Case{"snmp.conf", "defSecurityName alice\ndefAuthPassphrase a secret\n", 0640, true},
                          Case{"snmp.conf", "defSecurityName alice\ndefAuthPassphrase a secret\n", 0604, true},
                          Case{"snmp.conf", "defSecurityName alice\ndefAuthPassphrase a secret\n", 0600, false},
                          Case{"snmp.conf", "defSecurityName alice\ndefCommunity public\n", 0644, false},
                          Case{"snmp.local.conf", "  DEFPRIVPASSPHRASE\ta secret\n", 0644, true},
                          Case{"quistral-cli.conf", "defAuthLocalizedKey 0x0102\n", 0644, true},
                          Case{"quistral-cli.local.conf", "defPassphrase a secret\n", 0664, true},
                          Case{"snmpd.conf", "defPassphrase not ours to read\n", 0644, false},
                          Case{"snmp.conf", "# defAuthPassphrase only a comment\n", 0644, false}}) {
        // Cases must not see each other's files: the quistral-cli.local.conf of one case, left in
        // place, would make the snmpd.conf case after it report a secret.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        const std::string path = write(c.file, c.text, c.mode);
        const std::optional<std::string> problem = check();
        EXPECT_EQ(problem.has_value(), c.refused) << c.file << " " << c.text << " " << std::oct << c.mode;
        if (problem) {
            EXPECT_NE(problem->find(path), std::string::npos) << *problem;
        }
    }
}

TEST_F(SecretFilesTest, FollowsIncludes)
{
    write("snmp.conf", "includeFile more.conf\n", 0644);
    write("more.conf", "includeDir " + folder_ + "/parts\n", 0600);
    write("parts/a.conf", "defVersion 3\n", 0644);
    // Reached in three steps: snmp.conf names more.conf, which names the folder parts, which holds
    // this file. It is the only file read that has both a secret and an open mode.
    const std::string exposed = write("parts/b.conf", "defPrivMasterKey 0x01\n", 0644);
    write("parts/c.txt", "defPrivMasterKey 0x01\n", 0644);  // not a .conf file: not read
    std::optional<std::string> problem = check();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(exposed), std::string::npos) << *problem;
    // With b.conf closed, c.txt still holds the same line at 0644, so an empty answer also shows
    // that c.txt was passed over.
    ASSERT_EQ(::chmod(exposed.c_str(), 0600), 0);
    EXPECT_FALSE(check()) << *check();
    // A file that includes itself ends.
    write("more.conf", "includeFile more.conf\n", 0600);
    EXPECT_FALSE(check());
}

TEST_F(SecretFilesTest, LeavesAFifoAndAMissingFolderAlone)
{
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so a
    // check that did that would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((folder_ + "/snmp.conf").c_str(), 0644), 0);
    EXPECT_FALSE(check());
    EXPECT_FALSE(cli::snmp::exposedSecret({folder_ + "/absent"}, "quistral-cli"));
}

}  // namespace
