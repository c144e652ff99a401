// The DBINITRC reader: lines, tokens, names lines and parameter lines, and the hand-over
// of an entry to the driver (or into the connection record).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_internal.h"
#include "clientry.h"
#include "dbentry.h"

static const char kMod[] = "initread";

using namespace cli;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Opened without blocking and only when it is a regular file, so a FIFO or a
// directory named DBINITRC gets row 19 instead of hanging or misreading the caller.
bool OpenRcFile(const char* vcPath, RcFile* pFile)
{
    std::memset(pFile, 0, sizeof *pFile);
    pFile->fd = open(vcPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (pFile->fd < 0) return false;
    struct stat st;
    if (fstat(pFile->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(pFile->fd);
        pFile->fd = -1;
        return false;
    }
    pFile->fMode = st.st_mode;
    return true;
}

int NextByte(RcFile* pFile)
{
    if (pFile->iPos >= pFile->cbBlock) {
        if (pFile->fEof) return -1;
        ssize_t n;
        do {
            n = read(pFile->fd, pFile->vcBlock, sizeof pFile->vcBlock);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            pFile->fEof = true;
            return -1;
        }
        pFile->cbBlock = static_cast<size_t>(n);
        pFile->iPos = 0;
    }
    return static_cast<unsigned char>(pFile->vcBlock[pFile->iPos++]);
}

void ToLower(char* s) { pf::CharLower(s, pf::LocaleCodeSet()); }
void ToUpper(char* s) { pf::CharUpper(s, pf::LocaleCodeSet()); }

void Syntax(LDBLine* pOut, int32_t iRow)
{
    pOut->fKind = LDB_SYNTAX;
    pOut->iRow = iRow;
}

// First token the name (or the end mark), second the value, nothing after it.
void ParseLDBEntry(const char* vcLine, bool fKeep, LDBLine* pOut)
{
    char vcToken[RC_LINE_SIZE];
    // The token may be a password.
    struct Wipe {
        char* p;
        ~Wipe() { pf::SecureZero(p, RC_LINE_SIZE); }
    } wipe{vcToken};
    size_t iPos = 0;
    int32_t iRow = 0;
    pOut->fValue = false;
    pOut->vcName[0] = '\0';
    pOut->vcValue[0] = '\0';

    int r = GetRcToken(vcLine, &iPos, vcToken, &iRow);
    if (r == RC_QUOTE) return Syntax(pOut, iRow);
    if (r == RC_EOL) return Syntax(pOut, ERR_SYNTAX);
    if (r == RC_ENDMARK) {
        r = GetRcToken(vcLine, &iPos, vcToken, &iRow);
        if (r == RC_EOL) {
            pOut->fKind = LDB_ENDMARK;
            return;
        }
        return Syntax(pOut, r == RC_QUOTE ? iRow : ERR_SYNTAX);
    }
    if (fKeep) {
        std::strcpy(pOut->vcName, vcToken);
        ToLower(pOut->vcName);
    }

    r = GetRcToken(vcLine, &iPos, vcToken, &iRow);
    if (r == RC_QUOTE) return Syntax(pOut, iRow);
    if (r != RC_EOL) {
        pOut->fValue = true;
        if (fKeep) std::strcpy(pOut->vcValue, r == RC_ENDMARK ? "&" : vcToken);
        r = GetRcToken(vcLine, &iPos, vcToken, &iRow);
        if (r == RC_QUOTE) return Syntax(pOut, iRow);
        if (r != RC_EOL) return Syntax(pOut, ERR_SYNTAX);
    }
    if (fKeep && pOut->fValue &&
        (std::strcmp(pOut->vcName, "dbtype") == 0 || std::strcmp(pOut->vcName, "pwinput") == 0))
        ToUpper(pOut->vcValue);
    pOut->fKind = LDB_PARAM;
}

// The rest of an entry that is not kept: up to its end mark or the end of the file.
void SkipEntry(RcFile* pFile, char* vcLine, int32_t* piLine, LDBLine* pScratch)
{
    for (;;) {
        GetLDBEntry(pFile, vcLine, piLine, false, pScratch);
        if (pScratch->fKind == LDB_ENDMARK || pScratch->fKind == LDB_EOF) return;
    }
}

// The library's own copy of the entry, for a driver without SetConnInfo and for the
// scratch record of getdefname: no rows, the last line of a name wins, and a name
// without a value empties its field.
constexpr uint32_t kOwnCopy = ENTRY_TEXT_CUT | ENTRY_TEXT_NULL_EMPTIES;
const EntryKey kOwnKeys[] = {
    {"username", ReadFixedText, CLI_DBC_FIELD(usrname), kOwnCopy},
    {"password", ReadFixedText, CLI_DBC_FIELD(passwd), kOwnCopy | ENTRY_KEY_SECRET},
    {"account", ReadFixedText, CLI_DBC_FIELD(account), kOwnCopy},
    {"pwinput", ReadPwInput},
};
const EntryTable kOwnTable{kOwnKeys, std::size(kOwnKeys), nullptr, ENTRY_WALK_NO_ROWS};

void FillConnInfo(CLIDbc* dbc, CLIDBParam* pParams)
{
    pf::SecureZero(dbc->passwd, sizeof dbc->passwd);
    dbc->usrname[0] = '\0';
    dbc->account[0] = '\0';
    // "NOTHING" is the default form: without this, a record still holding 0 would
    // have a plain password run through the decoder.
    dbc->pwinput = CLI_PW_CLEAR;
    ReadEntry(kOwnTable, dbc, nullptr, pParams);
}

}  // namespace

int32_t ReadLineBuff(RcFile* pFile, char* vcLine)
{
    size_t n = 0;
    bool fAny = false;
    bool fCrKept = false;  // the byte just stored is a CR
    for (;;) {
        int c = NextByte(pFile);
        if (c < 0) {
            if (!fAny) return -1;
            break;  // a last line without an end keeps every character
        }
        fAny = true;
        // LF ends a line, with or without a CR before it.
        if (c == '\n') {
            if (fCrKept) --n;
            break;
        }
        fCrKept = false;
        if (n < RC_LINE_SIZE - 1) {
            vcLine[n++] = static_cast<char>(c);
            fCrKept = c == '\r';
        }
    }
    vcLine[n] = '\0';
    return 0;
}

int32_t ReadEffectLine(RcFile* pFile, char* vcLine, int32_t* piLine)
{
    for (;;) {
        if (ReadLineBuff(pFile, vcLine) < 0) return -1;
        ++*piLine;
        const char* p = vcLine;
        while (IsBlank(*p)) ++p;
        if (*p != '\0' && *p != '#') return 0;
    }
}

int GetRcToken(const char* vcLine, size_t* piPos, char* vcToken, int32_t* piRow)
{
    size_t i = *piPos;
    size_t n = 0;
    vcToken[0] = '\0';
    while (IsBlank(vcLine[i])) ++i;
    if (vcLine[i] == '\0' || vcLine[i] == '#') {
        *piPos = i;
        return RC_EOL;
    }
    if (vcLine[i] == '&' && (vcLine[i + 1] == '\0' || IsBlank(vcLine[i + 1]))) {
        *piPos = i + 1;
        return RC_ENDMARK;
    }
    while (vcLine[i] != '\0' && !IsBlank(vcLine[i])) {
        char c = vcLine[i];
        if (c != '\'' && c != '"') {
            vcToken[n++] = c;
            ++i;
            continue;
        }
        const char* pClose = std::strchr(vcLine + i + 1, c);
        if (pClose == nullptr) {
            vcToken[n] = '\0';
            *piRow = c == '"' ? ERR_DQUOTE_UNMATCHED : ERR_SQUOTE_UNMATCHED;
            *piPos = i + std::strlen(vcLine + i);
            return RC_QUOTE;
        }
        size_t iClose = static_cast<size_t>(pClose - vcLine);
        // Single-quoted text is kept, blanks included; double-quoted text is dropped.
        if (c == '\'') {
            std::memcpy(vcToken + n, vcLine + i + 1, iClose - i - 1);
            n += iClose - i - 1;
        }
        i = iClose + 1;
    }
    vcToken[n] = '\0';
    *piPos = i;
    return RC_TOKEN;
}

void GetLDBEntry(RcFile* pFile, char* vcLine, int32_t* piLine, bool fKeep, LDBLine* pOut)
{
    if (ReadEffectLine(pFile, vcLine, piLine) < 0) {
        pOut->fKind = LDB_EOF;
        return;
    }
    ParseLDBEntry(vcLine, fKeep, pOut);
}

int32_t ChkLDBName(const CLILDBName* pList, const char* vcName)
{
    for (const CLILDBName* p = pList; p != nullptr; p = p->plNext)
        if (std::strcmp(p->vcName, vcName) == 0) return 1;
    return 2;
}

LDBListResult MakeLogDBList(const char* vcLine, const char* szServer, size_t cbServer, CLILDBName** ppList,
                            int32_t* piRow)
{
    *ppList = nullptr;
    CLILDBName* pList = nullptr;
    CLILDBName** ppTail = &pList;
    bool fOurs = false;
    char vcToken[RC_LINE_SIZE];
    size_t iPos = 0;
    for (;;) {
        int r = GetRcToken(vcLine, &iPos, vcToken, piRow);
        if (r == RC_EOL) break;
        if (r == RC_QUOTE || r == RC_ENDMARK) {
            if (r == RC_ENDMARK) *piRow = ERR_SYNTAX;
            FreeLDBNames(pList);
            return LDB_LIST_SYNTAX;
        }
        if (vcToken[0] == '\0') continue;  // only double-quoted text: contributes nothing
        if (std::strlen(vcToken) == cbServer && std::memcmp(vcToken, szServer, cbServer) == 0) fOurs = true;
        if (ChkLDBName(pList, vcToken) == 1) continue;
        auto* pNode = static_cast<CLILDBName*>(std::calloc(1, sizeof(CLILDBName)));
        char* vcName = pNode != nullptr ? strdup(vcToken) : nullptr;
        if (vcName == nullptr) {
            std::free(pNode);
            FreeLDBNames(pList);
            return LDB_LIST_NO_MEMORY;
        }
        pNode->vcName = vcName;
        *ppTail = pNode;
        ppTail = &pNode->plNext;
    }
    if (!fOurs) {
        FreeLDBNames(pList);
        return LDB_LIST_OTHER;
    }
    *ppList = pList;
    return LDB_LIST_SERVER;
}

int32_t AddParam(CLIDBParam** ppList, const char* vcName, const char* vcValue, int32_t iLine)
{
    auto* pNode = static_cast<CLIDBParam*>(std::calloc(1, sizeof(CLIDBParam)));
    if (pNode == nullptr) return -1;
    pNode->vcEntName = strdup(vcName);
    pNode->vcEntValue = vcValue != nullptr ? strdup(vcValue) : nullptr;
    if (pNode->vcEntName == nullptr || (vcValue != nullptr && pNode->vcEntValue == nullptr)) {
        FreeLDBParam(pNode);
        return -1;
    }
    pNode->iLine = iLine;
    CLIDBParam** pp = ppList;
    while (*pp != nullptr) pp = &(*pp)->plNext;
    *pp = pNode;
    return 0;
}

void FreeLDBParam(CLIDBParam* pList)
{
    while (pList != nullptr) {
        CLIDBParam* pNext = pList->plNext;
        // A value may be a password.
        if (pList->vcEntValue != nullptr) pf::SecureZero(pList->vcEntValue, std::strlen(pList->vcEntValue));
        std::free(pList->vcEntValue);
        std::free(pList->vcEntName);
        std::free(pList);
        pList = pNext;
    }
}

void FreeLDBNames(CLILDBName* pList)
{
    while (pList != nullptr) {
        CLILDBName* pNext = pList->plNext;
        std::free(pList->vcName);
        std::free(pList);
        pList = pNext;
    }
}

ConInfoResult SetDbmsConInfo(CLIDbc* dbc, CLILDBName** ppNames, CLIDBParam* pParams, char* szUser,
                             SQLSMALLINT cbUser, char* szPasswd, SQLSMALLINT cbPasswd, int32_t iFirst,
                             int32_t iLast)
{
    CLI_ENTRY(kMod, "SetDbmsConInfo");
    CLI_TRACE_L(kMod, "iFirst", iFirst);
    CLI_TRACE_L(kMod, "iLast", iLast);
    if (dbc->parent != nullptr) {
        if (!SQLSetupDBmsFunction(dbc)) {
            char arg[48];
            std::snprintf(arg, sizeof arg, "%ld-%ld", static_cast<long>(iFirst), static_cast<long>(iLast));
            CLISetErrorMsg(dbc, ERR_OPEN_DLL, arg);
            return CONINFO_NO_TABLE;
        }
        if (CLIFnSetConnInfo fn = dbc->pCliFunc->SetConnInfo; fn != nullptr) {
            SQLRETURN rc;
            {
                pf::Lock lock(GlobalLock());
                rc = fn(dbc, *ppNames, pParams, szUser, cbUser, szPasswd, cbPasswd, iFirst, iLast);
            }
            CLI_TRACE_L(kMod, "SetConnInfo", rc);
            if (rc == SQL_ERROR) return CONINFO_REFUSED;
            dbc->dblist = *ppNames;
            *ppNames = nullptr;
            return CONINFO_TAKEN;
        }
    }
    FillConnInfo(dbc, pParams);
    CLI_TRACE_S(kMod, "usrname", dbc->usrname);
    CLI_TRACE_S(kMod, "account", dbc->account);
    return CONINFO_TAKEN;
}

EntResult SQLReadDBEnt(const char* vcPath, CLIDbc* dbc, const char* szServer, int32_t cbServer,
                       char* szUser, SQLSMALLINT cbUser, char* szPasswd, SQLSMALLINT cbPasswd)
{
    CLI_ENTRY(kMod, "SQLReadDBEnt");
    CLI_TRACE_S(kMod, "vcPath", vcPath);
    if (dbc == nullptr || vcPath == nullptr || vcPath[0] == '\0' || szServer == nullptr) return ENT_FAILED;
    // The server is its first cbServer characters, never read past its terminator.
    size_t cbName = cbServer == SQL_NTS ? std::strlen(szServer)
                    : cbServer > 0     ? strnlen(szServer, static_cast<size_t>(cbServer))
                                       : 0;
    if (cbName == 0) {
        // Nothing can name an empty server: say so rather than fail without a row.
        CLISetErrorMsg(dbc, ERR_INVALID_LDBNAME, nullptr);
        return ENT_FAILED;
    }

    RcFile file;
    CLI_TRACE(kMod, "check. OpenFile");
    if (!OpenRcFile(vcPath, &file)) {
        CLISetErrorMsg(dbc, ERR_CANNOT_OPEN, vcPath);
        return ENT_FAILED;
    }

    EntResult rc = ENT_TAKEN;
    bool fNamed = false;  // an entry named the server
    bool fEof = false;    // the read came to the end of the file between entries
    CLILDBName* pNames = nullptr;
    CLIDBParam* pParams = nullptr;
    int32_t iLine = 0;
    char vcLine[RC_LINE_SIZE];
    LDBLine l;

    for (;;) {
        if (ReadEffectLine(&file, vcLine, &iLine) < 0) {
            fEof = true;
            break;
        }
        int32_t iRow = 0;
        const LDBListResult r = MakeLogDBList(vcLine, szServer, cbName, &pNames, &iRow);
        if (r == LDB_LIST_SYNTAX) {
            RaiseEntryRow(dbc, iRow, iLine);
            rc = ENT_TAKEN_WITH_ROW;
            continue;
        }
        if (r == LDB_LIST_NO_MEMORY) {
            CLISetErrorMsg(dbc, ERR_NO_MEMORY, nullptr);
            rc = ENT_FAILED;
            break;
        }
        if (r == LDB_LIST_OTHER) {
            SkipEntry(&file, vcLine, &iLine, &l);
            continue;
        }

        fNamed = true;
        const int32_t iFirst = iLine;
        int32_t iLast = 0;
        int32_t iPasswdLine = 0;  // first "password" line holding a value
        bool fAbandon = false;
        bool fNoMemory = false;
        for (;;) {
            GetLDBEntry(&file, vcLine, &iLine, true, &l);
            if (l.fKind == LDB_EOF) {
                RaiseEntryRow(dbc, ERR_SYNTAX, iLine);
                rc = ENT_TAKEN_WITH_ROW;
                iLast = iLine;
                break;
            }
            if (l.fKind == LDB_ENDMARK) {
                iLast = iLine;
                break;
            }
            if (l.fKind == LDB_SYNTAX) {
                RaiseEntryRow(dbc, l.iRow, iLine);
                fAbandon = true;
                break;
            }
            if (std::strcmp(l.vcName, "dbtype") == 0) {
                if (dbc->parent == nullptr) continue;
                if (dbc->dbmsid >= 0) {
                    RaiseEntryRow(dbc, ERR_ENTRY_TWICE, iLine);
                    rc = ENT_TAKEN_WITH_ROW;
                } else if (!l.fValue) {
                    RaiseEntryRow(dbc, ERR_SYNTAX, iLine);
                    rc = ENT_TAKEN_WITH_ROW;
                } else if (SQLGetDBmsidByDBName(dbc, l.vcValue) < 0) {
                    RaiseEntryRow(dbc, ERR_DBMS_TYPE, iLine);
                    fAbandon = true;
                    break;
                }
                continue;
            }
            if (AddParam(&pParams, l.vcName, l.fValue ? l.vcValue : nullptr, iLine) < 0) {
                fNoMemory = true;
                break;
            }
            if (iPasswdLine == 0 && l.fValue && l.vcValue[0] != '\0' && std::strcmp(l.vcName, "password") == 0)
                iPasswdLine = iLine;
        }
        if (fNoMemory) {
            CLISetErrorMsg(dbc, ERR_NO_MEMORY, nullptr);
            rc = ENT_FAILED;
            break;
        }
        if (fAbandon) {
            FreeLDBNames(pNames);
            pNames = nullptr;
            FreeLDBParam(pParams);
            pParams = nullptr;
            // The kind of an abandoned entry must not decide the driver of a later
            // entry of the same server.
            DropDbmsSlot(dbc);
            rc = ENT_TAKEN_WITH_ROW;
            SkipEntry(&file, vcLine, &iLine, &l);
            continue;
        }

        // A password kept in a file that other users can read is refused, as libpq
        // refuses a password file with any group or world permission: the entry is not
        // used and the row names the line of the password.
        if (iPasswdLine != 0 && (file.fMode & (S_IRWXG | S_IRWXO)) != 0) {
            char arg[40];
            std::snprintf(arg, sizeof arg, "%ld:\"password\"", static_cast<long>(iPasswdLine));
            CLISetErrorMsg(dbc, ERR_ENTRY_INVALID, arg);
            rc = ENT_FAILED;
            break;
        }
        if (dbc->parent != nullptr && dbc->dbmsid < 0) {
            char arg[48];
            std::snprintf(arg, sizeof arg, "%ld-%ld:\"dbtype\"", static_cast<long>(iFirst), static_cast<long>(iLast));
            CLISetErrorMsg(dbc, ERR_UNDEFINED, arg);
            rc = ENT_FAILED;
            break;
        }
        const ConInfoResult r6 =
            SetDbmsConInfo(dbc, &pNames, pParams, szUser, cbUser, szPasswd, cbPasswd, iFirst, iLast);
        if (r6 == CONINFO_NO_TABLE) rc = ENT_TAKEN_WITH_ROW;
        else if (r6 == CONINFO_REFUSED) rc = ENT_FAILED;
        break;
    }

    FreeLDBNames(pNames);
    FreeLDBParam(pParams);
    close(file.fd);
    // The buffers held the password lines.
    pf::SecureZero(vcLine, sizeof vcLine);
    pf::SecureZero(&l, sizeof l);
    pf::SecureZero(file.vcBlock, sizeof file.vcBlock);

    if (fEof && !fNamed) CLISetErrorMsg(dbc, ERR_INVALID_LDBNAME, nullptr);
    if (rc == ENT_FAILED || (dbc->parent != nullptr && dbc->dbmsid < 0)) return ENT_FAILED;
    CLI_TRACE_L(kMod, "rc", rc);
    return rc;
}
