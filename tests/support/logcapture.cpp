#include "logcapture.h"

#include <mutex>

#include "clilog.h"

namespace tsup {

namespace {

// Lines arrive from the objects' load on and until their unload, after the
// executable's statics are gone: the store is made once and never destroyed.
struct Store {
    std::mutex mx;
    std::vector<std::string> lines[3];
};

Store& TheStore()
{
    static Store* p = new Store;
    return *p;
}

void Take(cli::LogOutput output, const char* text)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lk(s.mx);
    s.lines[static_cast<int>(output)].emplace_back(text);
}

// Before the objects' own load-time code, which runs at the default priority.
__attribute__((constructor(101))) void Install()
{
    TheStore();
    cli::SetLogSink(Take);
}

std::vector<std::string>& Of(Store& s, Log log)
{
    switch (log) {
    case Log::kTrace: return s.lines[static_cast<int>(cli::LogOutput::kTrace)];
    case Log::kSqlLog: return s.lines[static_cast<int>(cli::LogOutput::kSqlLog)];
    case Log::kEvent: break;
    }
    return s.lines[static_cast<int>(cli::LogOutput::kEvent)];
}

}  // namespace

std::vector<std::string> Lines(Log log, size_t from)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lk(s.mx);
    const std::vector<std::string>& v = Of(s, log);
    if (from >= v.size()) return {};
    return std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(from), v.end());
}

size_t LineCount(Log log)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lk(s.mx);
    return Of(s, log).size();
}

void Clear(Log log)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lk(s.mx);
    Of(s, log).clear();
}

bool Holds(Log log, const std::string& text)
{
    for (const std::string& l : Lines(log))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace tsup
