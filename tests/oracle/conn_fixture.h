// What the connection tests share: entries built from lines, connection records, and
// clean process tables around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "clilog.h"
#include "oralink.h"
#include "support/env.h"

namespace conn {

struct Line {
    const char* vcName;
    const char* vcValue;  // null: the line holds no value
    int32_t iLine;
};

// A parameter list as the database library hands it over.
class Entry {
public:
    Entry(std::initializer_list<Line> lines)
    {
        for (const Line& l : lines) {
            text_.emplace_back(l.vcName);
            char* name = text_.back().data();
            char* value = nullptr;
            if (l.vcValue != nullptr) {
                text_.emplace_back(l.vcValue);
                value = text_.back().data();
            }
            nodes_.push_back(CLIDBParam{name, value, l.iLine, nullptr});
        }
        for (size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].plNext = &nodes_[i + 1];
    }
    // The nodes point into the texts and into each other: never copied.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    CLIDBParam* Head() { return nodes_.empty() ? nullptr : nodes_.data(); }

private:
    std::deque<std::string> text_;
    std::vector<CLIDBParam> nodes_;
};

inline DbcInfo* Rec(CLIDbc* p) { return static_cast<DbcInfo*>(p->dbcinfo); }
inline std::string Text(const char* s) { return s != nullptr ? s : "<null>"; }
inline std::string Diag(const CLIDbc* p) { return std::string(p->sqlca.sqlerr) + " " + p->sqlca.sqlerrm; }

class ConnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORATermDbcInfoHandle();
        ORAInitDbcInfoHandle();
    }
    void TearDown() override
    {
        for (CLIDbc& d : dbcs_) {
            ORAResetDbcId(&d);
            CLIFreeMemory(d.vcServer);
        }
        ORATermDbcInfoHandle();
        ORAInitDbcInfoHandle();
    }
    CLIDbc* NewDbc(const char* vcServer = nullptr)
    {
        dbcs_.emplace_back();
        CLIDbc* p = &dbcs_.back();
        std::memset(p, 0, sizeof *p);
        p->state = CLI_DBC_UNCONNECTED;
        if (vcServer != nullptr) {
            p->vcServer = static_cast<char*>(CLIGetMemory(std::strlen(vcServer) + 1));
            std::strcpy(p->vcServer, vcServer);
        }
        return p;
    }
    // SetConnInfo with terminated user and password texts.
    SQLRETURN Set(CLIDbc* p, Entry& e, const char* user = nullptr, const char* auth = nullptr)
    {
        return ORASetConnInfo(p, nullptr, e.Head(), const_cast<char*>(user), SQL_NTS, const_cast<char*>(auth),
                              SQL_NTS, 1, 9);
    }

    ScopedEnv lang_{"LC_ALL", "C"};  // English messages, UTF-8 stepping
    std::deque<CLIDbc> dbcs_;
};

}  // namespace conn
