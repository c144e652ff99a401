/*
 * Runs a program with a chosen environment and collects its standard output and exit code, within
 * a time limit. Run builds argv and envp, spawns the child with its output on a pipe, drains the
 * pipe, then reaps the child. HelperDir copies a helper into a private folder, starts it through
 * Run, and afterwards gathers the logs and files found there.
 */
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace fs = std::filesystem;

namespace tsup {

namespace {

// Seconds allowed for the output to end.
constexpr int kSeconds = 120;

// The pointers borrow the strings' storage, so v must outlive them unchanged; the closing null is
// what exec expects.
std::vector<char*> Pointers(std::vector<std::string>& v)
{
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::vector<std::string> Environment(const std::vector<std::string>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The name length takes in the '=', so a set entry "PATH=x" replaces "PATH=/bin" but
        // leaves "PATHS=1" alone.
        const size_t cbName = eq != nullptr ? static_cast<size_t>(eq - *e) + 1 : std::strlen(*e);
        bool fReplaced = false;
        for (const std::string& s : set) fReplaced = fReplaced || s.compare(0, cbName, *e, cbName) == 0;
        if (!fReplaced) env.emplace_back(*e);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// Reads the pipe until the program closes it or the time is up; false when it was.
bool ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string* out)
{
    for (;;) {
        // Recomputed each pass, so a slow trickle of output cannot stretch the limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) == 0) return false;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        out->append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

Ran Run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    Ran ran;
    std::vector<std::string> argList = {program};
    argList.insert(argList.end(), args.begin(), args.end());
    std::vector<std::string> envList = Environment(env);
    std::vector<char*> argv = Pointers(argList), envp = Pointers(envList);
    int fds[2];
    // The child gets neither original end across exec; the copy that adddup2 makes on descriptor 1
    // stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return ran;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    const int rc = posix_spawnp(&ran.pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // While this end stays open here, the read would never see the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return ran;
    }
    const bool fEnded = ReadUntil(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds), &ran.out);
    close(fds[0]);
    if (!fEnded) kill(ran.pid, SIGKILL);
    int status = 0;
    waitpid(ran.pid, &status, 0);
    // A timeout or death by signal leaves exitCode as Ran initialised it.
    if (fEnded && WIFEXITED(status)) ran.exitCode = WEXITSTATUS(status);
    return ran;
}

HelperDir::HelperDir(const std::string& helper)
{
    std::error_code ec;
    // The copy keeps the permission bits, so it stays executable.
    ready_ = !dir_.path().empty() && fs::copy_file(helper, Path("helper"), ec);
}

void HelperDir::Put(const std::string& name, const std::string& text) const { WriteFile(Path(name), text, 0644); }

Ran HelperDir::Start(const std::vector<std::string>& args, const std::vector<std::string>& env) const
{
    return Run(Path("helper"), args, env);
}

std::string HelperDir::Logs(const std::string& prefix) const
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir())) {
        const std::string name = e.path().filename().string();
        // With prefix "app", "app1.log" passes and "app.log" does not; the length test also keeps
        // the digit's index in range.
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            std::isdigit(static_cast<unsigned char>(name[prefix.size()])) && name.ends_with(".log"))
            names.insert(name);
    }
    std::string text;
    // Names sort as text: "app10.log" comes before "app9.log".
    for (const std::string& name : names) text += ReadFile(Path(name));
    return text;
}

std::set<std::string> HelperDir::Left(const std::set<std::string>& except) const
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir())) {
        const std::string name = e.path().filename().string();
        if (name != "helper" && except.count(name) == 0) names.insert(name);
    }
    return names;
}

std::set<std::string> HelperDir::Holding(const std::string& text) const
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir())) {
        const std::string name = e.path().filename().string();
        // Only regular files are read, so a folder is passed over.
        if (e.is_regular_file() && name != "helper" && ReadFile(e.path().string()).find(text) != std::string::npos)
            names.insert(name);
    }
    return names;
}

}  // namespace tsup
