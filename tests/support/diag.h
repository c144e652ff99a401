// Small helpers shared by the tests.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "dbgate/sqlcli.h"

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The pending row of a handle as SQLError hands it out.
struct DiagRow {
    SQLRETURN rc;
    std::string state;
    SQLINTEGER native;
    std::string message;
};

inline DiagRow ReadDiag(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = -99;
    SQLCHAR msg[600] = {};
    SQLSMALLINT cb = 0;
    SQLRETURN rc = SQLError(henv, hdbc, hstmt, state, &native, msg, sizeof msg, &cb);
    return {rc, reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(msg)};
}
