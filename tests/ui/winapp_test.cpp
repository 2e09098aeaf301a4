// The application object and the framework's entry point.
#include "platform/ui/afx.h"

#include "tests/ui/test_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

namespace {

// Readlink adds no terminating zero, so the string is built from the returned length; a failed
// call yields an empty string.
std::string ownExecutable()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

const StringResource kTitled[] = {{0xE000, "Titled Program"}};
const ResourceModule kTitledModule = {"titled", {}, kTitled, {}, nullptr};

TEST(WinAppTest, OneApplicationObjectRegistersItself)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CTestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        CWnd main;
        app.m_pMainWnd = &main;
        EXPECT_EQ(AfxGetMainWnd(), &main);
        // The window is declared after the application and so is destroyed first; clearing the
        // pointer keeps the application from holding a dead window while it is torn down.
        app.m_pMainWnd = nullptr;
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(WinAppTest, ASecondApplicationObjectIsRefusedLoudly)
{
    // The threadsafe style runs the test binary afresh for the death test, and both objects exist
    // only in that child process, so none stays registered here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CTestApp first;
            CTestApp second;
        },
        "a second application object");
}

TEST(WinAppTest, HelpFileSitsBesideTheProgram)
{
    CTestApp app;
    const std::string exe = ownExecutable();
    // Cuts at the last slash, leaving the directory without it. The expected file name is fixed,
    // so renaming the test binary breaks this test.
    const std::string dir = exe.substr(0, exe.rfind('/'));
    EXPECT_EQ(app.m_strHelpFilePath.str(), dir + "/ui_winapp_test.hlp");
}

TEST(WinAppTest, NothingToEnable)
{
    AfxEnableControlContainer();
    EXPECT_EQ(Enable3dControlsStatic(), TRUE);
}

struct TitleCase {
    const char* name;
    const char* argv0;            // null: no arguments at all
    const char* appName;          // given to the application object
    const ResourceModule* module; // null: the tests' own
    const char* title;
};

class WinMainTitle : public ::testing::TestWithParam<TitleCase> {
protected:
    // The resource handle outlives a test, so it is reset here; otherwise the titled module would
    // still be set for whatever test runs next.
    void TearDown() override { AfxSetResourceHandle(nullptr); }
};

class CNamedApp : public CTestApp {
public:
    // A null name leaves the title untouched, so that AfxWinMain has to choose one.
    explicit CNamedApp(const char* name) { if (name) m_strTitle = name; }
};

TEST_P(WinMainTitle, FrameworkChoosesTheTitleAndSkipsTheLoop)
{
    const TitleCase& c = GetParam();
    AfxSetResourceHandle(c.module);
    CNamedApp app(c.appName);
    // Clears the mode first, so the flags read back after AfxWinMain are the ones set during that
    // call.
    SetErrorMode(0);
    std::string arg0 = c.argv0 ? c.argv0 : "";
    char* argv[] = {arg0.data(), nullptr};
    const int argc = c.argv0 ? 1 : 0;
    EXPECT_EQ(AfxWinMain(argc, argc ? argv : nullptr), 42);  // ExitInstance's code
    EXPECT_EQ(app.initCalls, 1);
    EXPECT_EQ(app.m_strTitle.str(), std::string(c.title));
    // SetErrorMode returns the previous mode, so this call both reads the flags and clears them
    // for later tests.
    const UINT mode = SetErrorMode(0);
    EXPECT_EQ(mode, SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// The titles show the precedence: "Given" beats the module's string, which beats the program name.
// For "/opt/v1.2/tool" the dot lies in the directory, so the title must remain "tool".
INSTANTIATE_TEST_SUITE_P(
    Titles, WinMainTitle,
    ::testing::Values(TitleCase{"base_name_of_argv0", "/usr/local/bin/quistral.exe", nullptr, nullptr, "quistral"},
                      TitleCase{"no_extension", "./nembrin", nullptr, nullptr, "nembrin"},
                      TitleCase{"dotted_directory", "/opt/v1.2/tool", nullptr, nullptr, "tool"},
                      TitleCase{"own_executable_without_argv", nullptr, nullptr, nullptr, "ui_winapp_test"},
                      TitleCase{"title_string", "/bin/prog", nullptr, &kTitledModule, "Titled Program"},
                      TitleCase{"application_name", "/bin/prog", "Given", &kTitledModule, "Given"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST(WinAppTest, WinMainWithoutAnApplicationFails)
{
    ASSERT_EQ(AfxGetApp(), nullptr);
    char name[] = "prog";
    char* argv[] = {name, nullptr};
    EXPECT_NE(AfxWinMain(1, argv), 0);
}

TEST(WinAppTest, ErrorModeKeepsWhatIsSet)
{
    // The result is ignored because an earlier test may have left any mode; the next two calls
    // each return what the call before them set.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(0), 0u);
}

}  // namespace
