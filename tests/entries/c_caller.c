/* A C application's side of the information exports: the text blocks of getdbinfo and
 * getdefname released with GlobalFree from libglobalmem.so (free() cannot release them).
 * A block left unreleased or released wrongly shows in the sanitizer build. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbgate/globalmem.h"
#include "dbgate/sqlcli.h"

static int Check(int ok, const char* what)
{
    if (!ok) fprintf(stderr, "FAILED: %s\n", what);
    return ok;
}

int main(void)
{
    char dir[] = "/tmp/dbgate-ccaller-XXXXXX";
    if (mkdtemp(dir) == NULL) return 1;
    char rc[256];
    snprintf(rc, sizeof rc, "%s/DBINITRC", dir);
    FILE* f = fopen(rc, "w");
    if (f == NULL) return 1;
    fputs("SALES\nusername sales01\naccount acct\npassword secret1\n&\n", f);
    fclose(f);
    chmod(rc, 0600);
    setenv("DBINITRC", rc, 1);
    setenv("DBGATE_CONFIG_DIR", dir, 1);

    int ok = 1;
    char name[] = "SALES";
    char *user = NULL, *passwd = NULL;
    ok &= Check(getdefname(name, &user, &passwd) == 0, "getdefname");
    ok &= Check(user != NULL && strcmp(user, "sales01:acct") == 0, "user and account");
    ok &= Check(passwd != NULL && strcmp(passwd, "secret1") == 0, "password");
    ok &= Check(GlobalFree(user) == NULL && GlobalFree(passwd) == NULL, "release");

    SQLHENV henv = NULL;
    SQLHDBC hdbc = NULL;
    if (SQLAllocEnv(&henv) != SQL_SUCCESS || SQLAllocConnect(henv, &hdbc) != SQL_SUCCESS) return 1;
    int32_t kind = -1;
    char *u = NULL, *p = NULL, *s = NULL;
    ok &= Check(getdbinfo(hdbc, &kind, &u, &p, &s) == 0, "getdbinfo");
    ok &= Check(kind == 0 && u != NULL && p != NULL && s != NULL && *u == '\0' && *s == '\0',
                "blocks of a connection without a driver");
    GlobalFree(u);
    GlobalFree(p);
    GlobalFree(s);
    ok &= Check(GlobalFree(NULL) == NULL, "a null block");
    SQLFreeConnect(hdbc);
    SQLFreeEnv(henv);

    unlink(rc);
    rmdir(dir);
    return ok ? 0 : 1;
}
