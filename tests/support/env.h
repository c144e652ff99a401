// An environment variable set for the life of an object, then restored.
#pragma once

#include <optional>
#include <string>

class ScopedEnv {
public:
    // value null: the variable is removed for the object's life.
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};
