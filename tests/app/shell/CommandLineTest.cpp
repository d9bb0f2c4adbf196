// kestrel's command line: the help and the version answered without a window, the path kept as
// bytes, and a path that is not there said in the window.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "jobs/JobTestSupport.h"
#include "shell/ViewerCommandLine.h"
#include "shell/ViewerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace kestrel {
namespace {

using namespace std::chrono_literals;

// Puts "kestrel" in front as argv[0], so each case lists only the words after it, and passes the
// vector's size and data as argc and argv.
ViewerCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrel");
    return ViewerCommandLine::Parse(static_cast<int>(args.size()), args.data());
}

// Each case pairs the words after the program name with the expected action and start path. With
// no words, the viewer runs with an empty path. "-h" after a path still asks for help and keeps
// the path. After "--", even "--help" or a word starting with a dash is taken as the path. An
// unknown option is an error, and so is a second path, though the first path is still kept.
TEST(ViewerCommandLine, ReadsThePathAndTheOptions) {
    struct Case {
        std::vector<const char*> Args;
        ViewerCommandLine::Action What;
        const char* Path;
    } cases[] = {
        {{}, ViewerCommandLine::Run, ""},
        {{"/media/me/CARD"}, ViewerCommandLine::Run, "/media/me/CARD"},
        {{"/tmp/230601_110000_\xE9_A.MOV"},
         ViewerCommandLine::Run,
         "/tmp/230601_110000_\xE9_A.MOV"},
        {{"--help"}, ViewerCommandLine::Help, ""},
        {{"/x", "-h"}, ViewerCommandLine::Help, "/x"},
        {{"--version"}, ViewerCommandLine::Version, ""},
        {{"--", "-odd name"}, ViewerCommandLine::Run, "-odd name"},
        {{"--", "--help"}, ViewerCommandLine::Run, "--help"},
        {{"--bogus"}, ViewerCommandLine::Error, ""},
        {{"a", "b"}, ViewerCommandLine::Error, "a"},
    };
    for (const Case& c : cases) {
        const ViewerCommandLine line = Parse(c.Args);
        // Names a failing case by its first word, or by "(none)" when the list is empty.
        const std::string shown = c.Args.empty() ? "(none)" : c.Args.front();
        EXPECT_EQ(line.What, c.What) << shown;
        // Compares the path's native bytes, so the name holding the lone 0xE9 byte must come back
        // byte for byte, not converted.
        EXPECT_EQ(line.StartPath.native(), c.Path) << shown;
        // Problem is non-empty exactly when the action is Error, and empty for every other action.
        EXPECT_EQ(line.What == ViewerCommandLine::Error, !line.Problem.empty()) << shown;
    }
}

// The real program, without a display: the help and the version need none.
TEST(ViewerCommandLine, HelpAndVersionPrintAndExitWithoutAWindow) {
    // A fresh working folder, so the closing check for a settings file sees only what these runs
    // wrote.
    test::TempWorkDir work;
    // Both names are removed from the child's environment, so neither kind of display can be
    // reached.
    const std::vector<std::string> noDisplay{"DISPLAY", "WAYLAND_DISPLAY"};
    std::string help;
    // Both spellings must print the same text: the first run's output is kept in help and the
    // second run's is compared with it.
    for (const char* option : {"--help", "-h"}) {
        test::ViewerProcess viewer(work.Path(), {option}, {}, noDisplay);
        // An empty optional means the process still ran after ten seconds, which the message takes
        // as the window having opened.
        const std::optional<int> status = viewer.WaitFor(10s);
        ASSERT_TRUE(status) << option << " opened the viewer";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << option << viewer.Err();
        EXPECT_NE(viewer.Out().find("Usage: kestrel [OPTION] [PATH]"), std::string::npos)
            << viewer.Out();
        EXPECT_NE(viewer.Out().find("Default_Folder.ini"), std::string::npos) << viewer.Out();
        if (!help.empty()) {
            EXPECT_EQ(viewer.Out(), help);
        }
        help = viewer.Out();
    }
    test::ViewerProcess version(work.Path(), {"--version"}, {}, noDisplay);
    const std::optional<int> status = version.WaitFor(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The whole output must be one line: the program name, a number of three dot-separated parts,
    // then a newline.
    EXPECT_TRUE(std::regex_match(version.Out(), std::regex("kestrel [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.Out();
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "Default_Folder.ini"))
        << "nothing is written for the help";
}

// Initialise must still succeed on a start path inside a folder that does not exist; the
// ModalDriver collects the message boxes raised meanwhile, each with its caption and text.
TEST(ViewerCommandLine, AMissingPathIsSaidInTheWindow) {
    test::TempWorkDir work;
    test::ModalDriver driver;
    const std::filesystem::path missing = work.Path() / "nowhere" / "230601_110000_\xE9_A.MOV";
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise(missing));
    // The expected text stops just before the 0xE9 byte, so the search matches whatever the window
    // made of that byte.
    const std::string folder = (work.Path() / "nowhere" / "230601_110000_").string();
    const auto said =
        std::find_if(driver.Messages.begin(), driver.Messages.end(),
                     [&](const auto& m) { return m.Text.find(folder) != m.Text.npos; });
    ASSERT_NE(said, driver.Messages.end()) << driver.Messages.size() << " messages";
    EXPECT_EQ(said->Caption, "ERROR");
    const std::string& text = said->Text;
    EXPECT_NE(text.find("\xEF\xBF\xBD_A.MOV"), std::string::npos)
        << "the byte that is not UTF-8 is shown as U+FFFD: " << text;
}

} // namespace
} // namespace kestrel
