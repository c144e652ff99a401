// What the trace tests share: reading the files of a run, the engine's lines of a
// trace, and running a session helper in its own folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace eng {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of every engine line: "hh:mm:ss | cliom:nnnnnn | text" (vcEngine: the
// engine's five-letter trace source).
inline std::vector<std::string> EngineLines(const std::string& text, const char* vcEngine = "cliom")
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    const std::string mark = std::string("| ") + vcEngine + ":";
    while (std::getline(in, line)) {
        const size_t at = line.find(mark);
        if (at == std::string::npos || line.size() < at + 17 || line.compare(at + 14, 3, " | ") != 0) continue;
        out.push_back(line.substr(at + 17));
    }
    return out;
}

// An entry line "----- <entry>" or a statement line "*** EXEC SQL ... ***".
inline bool IsStatementLine(const std::string& s)
{
    return s.rfind("----- ", 0) == 0 ||
           (s.rfind("*** EXEC SQL ", 0) == 0 && s.size() > 17 && s.substr(s.size() - 4) == " ***");
}

inline void Add(std::vector<std::string>* v, std::initializer_list<const char*> lines)
{
    for (const char* l : lines) v->emplace_back(l);
}

// Runs the helper in its folder with the test's environment, plus vcExtraEnv when not
// empty; its output, or "" when it could not run.
inline std::string RunHelper(const std::string& helper, int* pExit, const std::string& vcExtraEnv = "")
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    if (!vcExtraEnv.empty()) env.push_back(vcExtraEnv);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = std::filesystem::path(helper).parent_path().string() + "/stdout.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string path = helper;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return "";
    int status = 0;
    waitpid(pid, &status, 0);
    *pExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ReadAll(out);
}

}  // namespace eng
