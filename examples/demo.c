/* A first session with the database library: allocate handles, provoke a
 * diagnostic, and print it in the user's language and in both languages. */
#include <stdio.h>
#include <stdlib.h>

#include "dbgate/sqlcli.h"

static void PrintError(const char* label, SQLHENV henv, SQLHDBC hdbc)
{
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR msg[516];
    SQLSMALLINT cb = 0;
    SQLRETURN rc = SQLError(henv, hdbc, NULL, state, &native, msg, sizeof msg, &cb);
    printf("%-8s rc=%d SQLSTATE=%s native=%d message=%s\n", label, rc, (char*)state, (int)native,
           (char*)msg);
}

int main(void)
{
    SQLHENV henv = NULL;
    SQLHDBC hdbc = NULL;
    if (SQLAllocEnv(&henv) != SQL_SUCCESS || SQLAllocConnect(henv, &hdbc) != SQL_SUCCESS) {
        fprintf(stderr, "cannot allocate handles\n");
        return 1;
    }
    /* Freeing the environment while it still has a connection is refused. */
    static const char* const locales[] = {"ja_JP.UTF-8", "en_US.UTF-8"};
    for (int i = 0; i < 2; ++i) {
        setenv("LC_ALL", locales[i], 1);
        SQLFreeEnv(henv);
        PrintError(i == 0 ? "Japanese" : "English", henv, NULL);
    }
    SQLFreeConnect(hdbc);
    if (SQLFreeEnv(henv) != SQL_SUCCESS) return 1;
    printf("handles freed\n");
    return 0;
}
