// The viewer ends on SIGTERM, SIGINT and SIGHUP as when its window is closed, also while a
// recording with sound plays: the sound library must not take the signals for itself.
#include "AppTestSupport.h"
#include "mkrec/MovieMaker.h"
#include "shell/ViewerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class QuitSignal : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = testing::TempDir() + "kestrel-quit-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            dir_ = made;
        mkrec::MovieOptions options;
        options.Seconds = 20.0;
        options.Video.Width = 320;
        options.Video.Height = 180;
        movie_ = dir_ / "240501_120000_A.MOV";
        mkrec::MakeMovie(options, movie_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static fs::path dir_;
    static fs::path movie_;
};

fs::path QuitSignal::dir_;
fs::path QuitSignal::movie_;

TEST_F(QuitSignal, EndsTheViewerWithSoundWithinASecond) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(number));
        test::TempWorkDir work;
        test::ViewerProcess viewer(work.Path(), {movie_.string()}, {"SDL_AUDIODRIVER=dummy"});
        // The sound output's thread runs once the recording plays.
        ASSERT_TRUE(test::PumpUntil([&] { return viewer.HasThread("SDLAudioP"); }, 30000))
            << viewer.Err();
        std::this_thread::sleep_for(300ms);
        ASSERT_FALSE(viewer.WaitFor(0ms)) << "ended by itself: " << viewer.Err();

        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(viewer.Pid(), number), 0);
        const std::optional<int> status = viewer.WaitFor(5s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        ASSERT_TRUE(status) << "still running 5 s after the signal";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0) << "\n"
            << viewer.Err();
        EXPECT_LT(took.count(), 1000) << "ms from the signal to the end";
        // The settings are those of a closed window: the file holds what the start wrote.
        const std::string settings = test::ViewerProcess::Slurp(work.Path() / "Default_Folder.ini");
        EXPECT_NE(settings.find("[DISPLAY]\nINFOCHECK=31\nASPECT=on\nVOLUME=65535\n"),
                  std::string::npos)
            << settings;
    }
}

} // namespace
} // namespace kestrel
