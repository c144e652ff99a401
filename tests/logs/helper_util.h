// What the trace helpers do besides tracing: name their own files the way the tests
// expect them, grow them, and plant what a writer must refuse.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pf.h"

inline std::string OwnDir() { return pf::ExeDir(); }

// <folder>/<prefix><pid><tid>.log of the calling thread, from the system's own ids.
inline std::string OwnFile(const char* prefix)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d%05d.log", prefix, static_cast<int>(getpid() & 0xffff),
                  static_cast<int>(gettid() & 0xffff));
    return OwnDir() + "/" + name;
}

// Sets the file's size; a sparse file stands in for a megabyte of lines.
inline bool Grow(const std::string& path, off_t size) { return truncate(path.c_str(), size) == 0; }

inline void Touch(const std::string& path) { std::ofstream(path, std::ios::app).flush(); }

// A link to target.txt, a FIFO or a folder where a trace file would go.
inline bool Plant(const std::string& kind, const std::string& path)
{
    if (kind == "symlink") return symlink((OwnDir() + "/target.txt").c_str(), path.c_str()) == 0;
    if (kind == "fifo") return mkfifo(path.c_str(), 0600) == 0;
    if (kind == "dir") return mkdir(path.c_str(), 0700) == 0;
    return false;
}
