#pragma once
// The real `kestrel` program, started by a test in a folder of its own with its output kept.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrel::test {

class ViewerProcess {
  public:
    // Starts KESTREL_VIEWER ARGS in `folder`, with `extraEnv` ("NAME=value") added to the
    // environment and `dropEnv` names taken out of it.
    ViewerProcess(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnv = {},
                  const std::vector<std::string>& dropEnv = {})
        : out_(folder / "viewer.out"), err_(folder / "viewer.err") {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            bool dropped = false;
            for (const std::string& name : dropEnv)
                dropped = dropped || entry.rfind(name + "=", 0) == 0;
            if (!dropped)
                env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> words{KESTREL_VIEWER};
        words.insert(words.end(), args.begin(), args.end());
        // Everything the child needs is made before the fork: after it only calls that are
        // safe in a copy of a threaded process.
        std::vector<char*> argv, envp;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = folder.string(), out = out_.string(), err = err_.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0)
                ::_exit(126);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~ViewerProcess() {
        if (!status_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // The wait status once the program ended within `timeout`; nothing while it still runs.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                status_ = status;
                break;
            }
            if (done < 0 || std::chrono::steady_clock::now() > until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // True when one of the program's threads has a name starting with `prefix`.
    bool HasThread(const std::string& prefix) const {
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

    std::string Out() const { return Slurp(out_); }
    std::string Err() const { return Slurp(err_); }

    static std::string Slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace kestrel::test
