// A locale the machine may lack, made for a test: compiled by localedef into a folder
// of its own, which LOCPATH names for the object's life (setlocale reads LOCPATH at
// each call).
#pragma once

#include <optional>
#include <string>

#include "env.h"
#include "files.h"

namespace tsup {

class PrivateLocale {
public:
    // source: a locale source such as "de_DE"; charmap: such as "ISO-8859-1".
    PrivateLocale(const char* source, const char* charmap);
    PrivateLocale(const PrivateLocale&) = delete;
    PrivateLocale& operator=(const PrivateLocale&) = delete;
    // The name for setlocale, "<source>.<charmap>"; empty when it could not be made.
    const std::string& name() const { return name_; }

private:
    TempDir dir_{"dbgate-locale"};
    std::string name_;
    std::optional<ScopedEnv> locpath_;
};

}  // namespace tsup
