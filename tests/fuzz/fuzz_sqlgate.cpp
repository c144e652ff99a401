// The run-time layer's SQL gate: the input is one SQL text from a caller, built and run
// on a session of a database with accounts (stored units and triggers are kept, and
// fire for later inputs). Whatever it says, the account tables never
// change, and no statement reaches SQLite with a parameter the layer did not make.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "orart_int.h"

namespace {

using namespace orart;

constexpr int kOpsPerTick = 1000;
constexpr int kTicksPerInput = 2000;   // about two million SQLite steps, then interrupted
constexpr int kRowsPerInput = 100;

int g_ticks = 0;

int Progress(void*) { return ++g_ticks > kTicksPerInput ? 1 : 0; }

struct Gate {
    Session s;
    sqlite3* checker = nullptr;   // reads what is committed, past the guard
    std::string accounts;

    std::string Accounts()
    {
        std::string all;
        sqlite3_stmt* p = nullptr;
        if (sqlite3_prepare_v2(checker,
                               "SELECT USERNAME || ':' || USER_ID || ':' || coalesce(PWHASH, '') || ':' || OS_LOGIN "
                               "FROM ORART$USERS UNION ALL SELECT NAME || '=' || coalesce(VALUE, '') "
                               "FROM ORART$SETTINGS ORDER BY 1",
                               -1, &p, nullptr) != SQLITE_OK)
            fuzz::Broken("the account tables cannot be read");
        while (sqlite3_step(p) == SQLITE_ROW)
            all += reinterpret_cast<const char*>(sqlite3_column_text(p, 0)) + std::string("\n");
        sqlite3_finalize(p);
        return all;
    }
};

void Run(Gate& g, const std::string& sql)
{
    Session* ps = &g.s;
    Stmt st;
    Diag d;
    g_ticks = 0;
    if (!BuildStmt(ps, sql, &st, &d)) return;
    if (st.pStmt != nullptr) {
        const int n = sqlite3_bind_parameter_count(st.pStmt);
        if (n > st.cBind) fuzz::Broken("more parameters than the layer made");
        for (int i = 1; i <= n; ++i) {
            const char* name = sqlite3_bind_parameter_name(st.pStmt, i);
            if (name == nullptr || std::string(name) != "?" + std::to_string(i))
                fuzz::Broken("a parameter the layer did not make");
        }
        for (int i = 1; i <= n; ++i) sqlite3_bind_null(st.pStmt, i);
        int rows = 0;
        while (sqlite3_step(st.pStmt) == SQLITE_ROW && ++rows < kRowsPerInput) {
        }
        sqlite3_reset(st.pStmt);
    } else if (st.kind == StmtKind::Plsql && st.pBlock) {
        RunBlock(ps, &st, nullptr, &d);
    } else if (st.kind == StmtKind::Grant) {
        RunGrant(ps, &st, &d);
    } else if (st.kind == StmtKind::PlsqlUnit) {
        // units and triggers: a trigger made here fires for the statements of later inputs
        bool fValid = true;
        CompileUnit(ps, sql, &fValid, &d);
    }
    if (!sqlite3_get_autocommit(ps->db)) ExecInternal(ps, "COMMIT", &d);
    ps->fInTxn = false;
}

Gate& Open()
{
    static Gate* g = [] {
        auto* gate = new Gate;
        const std::string path = fuzz::Dir() + "/gate.db";
        char msg[256];
        if (orart_create_database(path.c_str(), "SCOTT", "TIGER", 0, msg, sizeof msg) != 0 ||
            orart_add_account(path.c_str(), "ADAMS", "WOOD", 0, msg, sizeof msg) != 0)
            fuzz::Broken(msg);
        Session* ps = &gate->s;
        ps->vcDbPath = path;
        ps->vcUser = "SCOTT";
        Diag d;
        if (sqlite3_open_v2(path.c_str(), &ps->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            !HardenConnection(ps->db))
            fuzz::Broken("no session");
        // the session reaches its functions and authorizer through the handle's holder
        ps->pHandle = new DbHandle;
        ps->pHandle->db = ps->db;
        ps->pHandle->ps = ps;
        if (!InstallSession(ps, &d))
            fuzz::Broken("no session");
        ps->pFile = DbFileFor(path);
        sqlite3_progress_handler(ps->db, kOpsPerTick, Progress, nullptr);
        if (sqlite3_open_v2(path.c_str(), &gate->checker, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fuzz::Broken("no checker");
        for (const char* sql : {"create table emp (empno number(4) primary key, ename varchar2(10), sal number(7,2), "
                                "hired date)",
                                "insert into emp values (1, 'SMITH', 800, '2024-01-02 00:00:00')",
                                "insert into emp values (2, 'ALLEN', 1600, null)",
                                "create view empv as select empno, ename from emp"})
            Run(*gate, sql);
        gate->accounts = gate->Accounts();
        return gate;
    }();
    return *g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Gate& g = Open();
    Run(g, std::string(reinterpret_cast<const char*>(data), size));
    if (g.Accounts() != g.accounts) fuzz::Broken("the account tables changed");
    return 0;
}
