// kestrel-cli --help, -h, help and --version, and the usage that lists every option.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace kestrel::testing {
namespace {

// Returns the text from "Title:\n" up to, but not including, the first blank line after it, or to
// the end of the text if there is none. An empty string means the title was not found, and the
// ASSERTs below rely on that.
std::string Section(const std::string& text, const std::string& title) {
    const size_t start = text.find(title + ":\n");
    if (start == std::string::npos)
        return {};
    const size_t end = text.find("\n\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// --help, -h and help must give identical output with exit 0 and nothing on standard error;
// --version prints three dot-separated numbers.
TEST(CliHelp, HelpGoesToStandardOutputWithSuccess) {
    const CliResult first = RunCli({"--help"});
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(first.Err, "");
    EXPECT_NE(first.Out.find("Usage: kestrel-cli COMMAND"), std::string::npos) << first.Out;
    for (const char* word : {"-h", "help"}) {
        const CliResult other = RunCli({word});
        EXPECT_EQ(other.ExitCode, 0) << word;
        EXPECT_EQ(other.Out, first.Out) << word;
    }
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(std::regex_match(version.Out, std::regex("kestrel-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.Out;
    // Without a command the usage is an error, on standard error.
    const CliResult none = RunCli({});
    // A run with no command exits 2 and writes nothing to standard output; its Options section
    // must equal the one printed by --help.
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(Section(none.Err, "Options"), Section(first.Out, "Options"));
}

TEST(CliHelp, EveryOptionOfEveryCommandHasALineOfItsOwn) {
    const std::string usage = RunCli({"--help"}).Out;
    const std::string commands = Section(usage, "Commands");
    const std::string options = Section(usage, "Options");
    ASSERT_FALSE(commands.empty()) << usage;
    ASSERT_FALSE(options.empty()) << usage;
    // The options as each options line starts: "  -o OUT   ...", "  --flat   ...".
    const std::regex head("^  ((?:-{1,2}[a-z-]+(?:, )?)+)");
    // head takes the names at the start of an options line, so for "  -h, --help  ..." it captures
    // "-h, --help", and name then splits that into -h and --help.
    const std::regex name("-{1,2}[a-z-]+");
    // In the Commands section, an option counts only after a space or "[" and must start with a
    // letter after its dashes, so plain dashes or a negative number are not taken for options.
    const std::regex option("(^|[ \\[])(-{1,2}[a-z][a-z-]*)");
    std::set<std::string> explained;
    std::istringstream lines(options);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, head))
            continue;
        const std::string names = m[1];
        for (std::sregex_iterator it(names.begin(), names.end(), name), end; it != end; ++it)
            explained.insert(it->str());
    }
    std::set<std::string> used;
    for (std::sregex_iterator it(commands.begin(), commands.end(), option), end; it != end; ++it)
        used.insert((*it)[2].str());
    // Requiring two known options guards against a pattern that matches nothing and so passes the
    // loop below with no options checked.
    EXPECT_TRUE(used.count("--no-flush") && used.count("--flat")) << commands;
    for (const std::string& flag : used)
        EXPECT_TRUE(explained.count(flag)) << flag << " has no line under Options:\n" << options;
    for (const char* own : {"--help", "-h", "--version"})
        EXPECT_TRUE(explained.count(own)) << own;
}

} // namespace
} // namespace kestrel::testing
