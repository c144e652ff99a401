// Programs a test runs: a helper whose writers settle their switches once per process
// from the files beside it runs as a copy in a folder of its own, so tests never share
// a folder and may run in parallel.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "files.h"

namespace tsup {

struct Ran {
    pid_t pid = 0;
    int exitCode = -1;  // -1: it could not run, did not exit, or was killed
    std::string out;    // what it wrote to stdout
};

// Runs the program (a name without a folder is looked up in PATH) with the test's
// environment, each "NAME=value" of env in place of the variable of that name. One
// still running after two minutes is killed.
Ran Run(const std::string& program, const std::vector<std::string>& args = {},
        const std::vector<std::string>& env = {});

// A fresh folder (removed at the end) holding a copy of the helper named "helper".
class HelperDir {
public:
    explicit HelperDir(const std::string& helper);
    bool Ready() const { return ready_; }
    const std::string& dir() const { return dir_.path(); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    // Puts a file beside the helper: a switch file when empty.
    void Put(const std::string& name, const std::string& text = "") const;
    Ran Start(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {}) const;
    // Text of every "<prefix><ids>.log" the writers left, in name order: "CLI" the trace
    // files, "CLISQL" the SQL-log files (never the switch files themselves).
    std::string Logs(const std::string& prefix) const;
    // Names of the entries there but the helper and the given ones.
    std::set<std::string> Left(const std::set<std::string>& except = {}) const;
    // Names of the regular files there, but the helper, that hold the text.
    std::set<std::string> Holding(const std::string& text) const;

private:
    TempDir dir_{"dbgate-run"};
    bool ready_ = false;
};

}  // namespace tsup
