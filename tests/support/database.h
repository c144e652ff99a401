// The embedded databases of a private configuration, and their rows read back
// through the run time directly, beside the driver, as another program would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "orart.h"

namespace tsup {

// Makes each database file in the configuration's folder with the account, and
// cfg/orart.conf naming the first file the default database and mapping each connect
// text to its file. False, the test failed, when one cannot be made.
bool MakeDatabases(const PrivateConfig& cfg, const std::vector<std::string>& files,
                   const std::vector<std::pair<std::string, std::string>>& connectTexts, const char* user,
                   const char* password);

// A session of its own on a database: rows as texts, "|" between columns, NULL as "~".
// Each look starts from what is committed at that moment.
class Peek {
public:
    // usingText null: the default database.
    Peek(const char* user, const char* password, const char* usingText = nullptr);
    ~Peek() { Close(); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    std::vector<std::string> Rows(const std::string& sql);
    // The one row, or "<n rows>".
    std::string One(const std::string& sql);
    void Close();

private:
    bool Open();
    std::string user_, password_, using_;
    sql_context ctx_ = nullptr;
    bool connected_ = false;
};

}  // namespace tsup
