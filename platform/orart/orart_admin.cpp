// orart_admin: makes a run-time database and its accounts.
//   orart_admin create   [--db FILE] [--os-login] [--no-password] USER
//   orart_admin add-user [--db FILE] [--os-login] [--no-password] USER
//   orart_admin path     [CONNECT-TEXT]
// The password is read from the first line of standard input (prompted without echo
// on a terminal), never from the command line, where other users could see it.
#include "orart.h"
#include "pf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

// The result 2 becomes the exit status for a wrong command line; an operation that was tried and
// failed exits with 1.
static int Usage()
{
    fprintf(stderr,
            "usage: orart_admin create   [--db FILE] [--os-login] [--no-password] USER\n"
            "       orart_admin add-user [--db FILE] [--os-login] [--no-password] USER\n"
            "       orart_admin path     [CONNECT-TEXT]\n"
            "The password is read from standard input.\n");
    return 2;
}

// Leaves *out untouched and answers false when nothing can be read. An empty line still succeeds,
// with an empty password.
static bool ReadPassword(std::string* out)
{
    bool fTty = isatty(STDIN_FILENO);
    struct termios old, quiet;
    if (fTty) {
        fprintf(stderr, "Password: ");
        tcgetattr(STDIN_FILENO, &old);
        quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    char buf[256];
    bool fOk = fgets(buf, sizeof buf, stdin) != nullptr;
    // Echo comes back before the read's result is looked at, so a failed read does not leave the
    // terminal silent.
    if (fTty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        fprintf(stderr, "\n");
    }
    if (!fOk)
        return false;
    // Stops at the first CR or LF, or at the terminator when the input ends without a line break:
    // "abc\r\n" gives n = 3.
    size_t n = strcspn(buf, "\r\n");
    out->assign(buf, n);
    pf::SecureZero(buf, sizeof buf);
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string cmd = argv[1];
    if (cmd == "path") {
        char buf[4096];
        int rc = orart_database_path(argc > 2 ? argv[2] : nullptr, buf, sizeof buf);
        if (rc != 0) {
            // rc is a negative ORA number, so -12154 prints as ORA-12154.
            fprintf(stderr, "ORA-%05d: cannot resolve the connect text\n", -rc);
            return 1;
        }
        printf("%s\n", buf);
        return 0;
    }
    if (cmd != "create" && cmd != "add-user")
        return Usage();
    const char* db = nullptr;
    const char* user = nullptr;
    int flags = 0;
    bool fNoPassword = false;
    for (int i = 2; i < argc; ++i) {
        // A --db with nothing after it fails this test, falls through to the '-' branch below and
        // ends in the usage text.
        if (strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            db = argv[++i];
        else if (strcmp(argv[i], "--os-login") == 0)
            flags |= ORART_ACCOUNT_OS_LOGIN;
        else if (strcmp(argv[i], "--no-password") == 0)
            fNoPassword = true;
        else if (argv[i][0] == '-' || user)
            return Usage();
        else
            user = argv[i];
    }
    // An account without a password could be entered only through the "/" login, so --no-password
    // is refused unless --os-login is given too.
    if (!user || (fNoPassword && !(flags & ORART_ACCOUNT_OS_LOGIN)))
        return Usage();
    std::string password;
    // With --no-password the left operand is false and standard input is never read.
    if (!fNoPassword && !ReadPassword(&password)) {
        fprintf(stderr, "orart_admin: no password given\n");
        return 1;
    }
    char msg[512];
    int rc = cmd == "create"
                 ? orart_create_database(db, user, fNoPassword ? nullptr : password.c_str(), flags, msg, sizeof msg)
                 : orart_add_account(db, user, fNoPassword ? nullptr : password.c_str(), flags, msg, sizeof msg);
    // Wiped before rc is tested, so the failure exit is covered as well.
    pf::SecureZero(password.data(), password.size());
    if (rc != 0) {
        fprintf(stderr, "orart_admin: %s\n", msg);
        return 1;
    }
    return 0;
}
