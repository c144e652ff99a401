// What the tests on real sources share: the PostgreSQL server this test run started
// (its port and password, from the fixture's state file) and the generated
// odbcinst.ini and odbc.ini naming the SQLite source LITE and the server's PG.
#pragma once

#include <fstream>
#include <string>

#include "odbc_util.h"

namespace odbct {

struct PgServer {
    bool ready = false;
    std::string port, password;
};

inline const PgServer& Pg()
{
    static const PgServer pg = [] {
        PgServer p;
        std::ifstream in(ODBC_PG_STATE);
        std::string dir;
        p.ready = static_cast<bool>(in >> dir >> p.port >> p.password);
        return p;
    }();
    return pg;
}

// The two drivers and the sources LITE (a file in the scene's folder) and PG; pgExtra
// is added to PG's section.
inline void RealSources(Scene& scene, const std::string& pgExtra = "")
{
    scene.OdbcIni(std::string("[SQLite3]\nDriver=") + ODBC_SQLITE_DRIVER + "\nDontDLClose=1\n" +
                      "[PostgreSQL ANSI]\nDriver=" + ODBC_PG_DRIVER + "\nDontDLClose=1\n",
                  "[LITE]\nDriver=SQLite3\nDatabase=" + (scene.dir() + "/lite.db") +
                      "\n[PG]\nDriver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" + Pg().port +
                      "\nDatabase=postgres\n" + pgExtra);
}

}  // namespace odbct
