// The catalogue statements as the driver must send them, each "%s" standing for a
// condition text, and a formatter that fills them in order.
#pragma once

#include <string>
#include <vector>

namespace cattext {

// Each "%s" in turn replaced by the next argument (arguments are not scanned again).
inline std::string Fmt(const std::string& text, const std::vector<std::string>& args)
{
    // Walks the text once and writes arguments straight to the result, so a %s inside an argument
    // stays as it is. A %s left over when the arguments run out is copied unchanged, and so is a
    // lone percent sign: "a %s b %s" with the one argument "X" gives "a X b %s".
    std::string out;
    size_t iArg = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && iArg < args.size()) {
            out += args[iArg++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The KEY column comes from two nested outer joins. V1 marks columns of unique constraints with
// 'U|'; V2 keeps the primary-key columns and gives them V1's mark, or 'D|' where V1 has none; a
// column outside the primary key gets ' |', even if it is unique. With PRIMARY KEY (CODE, LANG)
// and UNIQUE (CODE), CODE gets 'U|', LANG 'D|' and NAME ' |'. The same conditions go into all
// three %s, and since join conditions follow each one, a text that is not empty must end in AND.
inline const char kColumnsKey[] =
    "SELECT\n"
    "  O.OWNER,\n"
    "  O.TABLE_NAME,\n"
    "  O.COLUMN_NAME,\n"
    "  O.DATA_TYPE,\n"
    "  O.DATA_PRECISION,\n"
    "  O.DATA_LENGTH,\n"
    "  O.DATA_SCALE,\n"
    "  O.NULLABLE,\n"
    "  O.COLUMN_ID,\n"
    "  DECODE(F_KEY, NULL, ' |', F_KEY) KEY\n"
    "FROM\n"
    "  ALL_TAB_COLUMNS O,\n"
    "  (\n"
    "   SELECT\n"
    "     O.OWNER,\n"
    "     O.TABLE_NAME,\n"
    "     O.COLUMN_NAME,\n"
    "     DECODE (F_UNIQUE, NULL, 'D|', F_UNIQUE) AS F_KEY\n"
    "   FROM\n"
    "     ALL_CONS_COLUMNS O,\n"
    "     ALL_CONSTRAINTS AC,\n"
    "     (\n"
    "      SELECT\n"
    "        O.OWNER,\n"
    "        O.TABLE_NAME,\n"
    "        O.COLUMN_NAME,\n"
    "        'U|' AS F_UNIQUE\n"
    "      FROM\n"
    "        ALL_CONS_COLUMNS O,\n"
    "        ALL_CONSTRAINTS AC1\n"
    "      WHERE\n"
    "        %s         O.OWNER = AC1.OWNER\n"
    "        AND O.TABLE_NAME = AC1.TABLE_NAME\n"
    "        AND O.CONSTRAINT_NAME = AC1.CONSTRAINT_NAME\n"
    "        AND AC1.CONSTRAINT_TYPE IN ('U')\n"
    "     ) V1\n"
    "   WHERE\n"
    "     %s      O.OWNER = AC.OWNER\n"
    "     AND O.TABLE_NAME = AC.TABLE_NAME\n"
    "     AND O.CONSTRAINT_NAME = AC.CONSTRAINT_NAME\n"
    "     AND AC.CONSTRAINT_TYPE IN ('P')\n"
    "     AND O.OWNER = V1.OWNER(+)\n"
    "     AND O.TABLE_NAME = V1.TABLE_NAME(+)\n"
    "     AND O.COLUMN_NAME = V1.COLUMN_NAME(+)\n"
    "  ) V2\n"
    "WHERE\n"
    "  %s   O.OWNER = V2.OWNER(+)\n"
    "  AND O.TABLE_NAME = V2.TABLE_NAME(+)\n"
    "  AND O.COLUMN_NAME = V2.COLUMN_NAME(+)\n"
    "  ORDER BY OWNER, TABLE_NAME, COLUMN_ID";

// The constant ' |' stands where the key form computes KEY, so both forms deliver the same ten
// columns in the same order. Nothing follows the conditions but ORDER BY: the first %s takes the
// word WHERE, the second the conditions without a closing AND, and both are empty when there is no
// condition.
inline const char kColumnsPlain[] =
    "SELECT\n"
    "  O.OWNER,\n"
    "  O.TABLE_NAME,\n"
    "  O.COLUMN_NAME,\n"
    "  O.DATA_TYPE,\n"
    "  O.DATA_PRECISION,\n"
    "  O.DATA_LENGTH,\n"
    "  O.DATA_SCALE,\n"
    "  O.NULLABLE,\n"
    "  O.COLUMN_ID,\n"
    "  ' |' KEY \n"
    "FROM\n"
    "  ALL_TAB_COLUMNS O   %s %s   ORDER BY OWNER, TABLE_NAME, COLUMN_ID";

// The privilege statement's three "%s": the inner WHERE text, the inner conditions,
// the outer conditions.
inline const char kTablesPriv[] =
    "SELECT\n"
    "  O.OWNER,\n"
    "  O.TABLE_NAME,\n"
    "  O.TABLE_TYPE,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.SELECT_PRIV)\t\t\tAS SELECT_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.DELETE_PRIV)\t\t\tAS DELETE_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.INSERT_PRIV)\t\t\tAS INSERT_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.UPDATE_PRIV)\t\t\tAS UPDATE_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.REFERENCES_PRIV)\t\tAS REFERENCES_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.ALTER_PRIV)\t\t\tAS ALTER_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         V1.INDEX_PRIV)\t\t\tAS INDEX_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'PUBLIC',\n"
    "         V1.GRANTEE)\t\t\t\tAS GRANTEE \n"
    "FROM \n"
    "  ALL_CATALOG O,\n"
    "  (\n"
    "  SELECT\n"
    "    O.OWNER,\n"
    "    O.TABLE_NAME,\n"
    "    O.SELECT_PRIV,\n"
    "    O.DELETE_PRIV,\n"
    "    O.INSERT_PRIV,\n"
    "    O.UPDATE_PRIV,\n"
    "    O.REFERENCES_PRIV,\n"
    "    O.ALTER_PRIV,\n"
    "    O.INDEX_PRIV,\n"
    "  GRANTEE \n"
    "  FROM \n"
    "    TABLE_PRIVILEGES O \n"
    "  %s %s  ) V1 \n"
    "WHERE \n"
    "  %s \n"
    "  O.TABLE_NAME = V1.TABLE_NAME(+)\n"
    "  AND O.OWNER = V1.OWNER(+) \n"
    "ORDER BY OWNER, TABLE_TYPE, TABLE_NAME";

// Joins the privileges directly instead of through an inner select, so the conditions appear once,
// on the catalogue side, and must end in AND when they are not empty. The outer join keeps tables
// without a grant, and a table with several grants gives several rows. Unlike the other privilege
// form it has no ORDER BY.
inline const char kTablesFallback[] =
    "SELECT\n"
    "  O.OWNER,\n"
    "  O.TABLE_NAME,\n"
    "  O.TABLE_TYPE,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.SELECT_PRIV)\t\t\tAS SELECT_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.DELETE_PRIV)\t\t\tAS DELETE_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.INSERT_PRIV)\t\t\tAS INSERT_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.UPDATE_PRIV)\t\t\tAS UPDATE_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.REFERENCES_PRIV)\t\tAS REFERENCES_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.ALTER_PRIV)\t\t\tAS ALTER_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'Y',\n"
    "         TA.INDEX_PRIV)\t\t\tAS INDEX_PRIV,\n"
    "  DECODE(O.OWNER,\n"
    "         USER, 'PUBLIC',\n"
    "         TA.GRANTEE)\t\t\t\tAS GRANTEE \n"
    "FROM \n"
    "  ALL_CATALOG O,\n"
    "  TABLE_PRIVILEGES TA \n"
    "WHERE \n"
    "  %s  O.TABLE_NAME = TA.TABLE_NAME(+)\n"
    "  AND\n"
    "  O.OWNER = TA.OWNER(+)";

// Selects three columns and no privileges. The view calls its columns OBJECT_NAME and OBJECT_TYPE,
// so conditions for this form must use those names and not TABLE_NAME and TABLE_TYPE.
inline const char kTablesPlain[] =
    "SELECT \n"
    "  O.OWNER, O.OBJECT_NAME, O.OBJECT_TYPE \n"
    "FROM \n"
    "  ALL_OBJECTS O  %s %s";

// The blanks at both ends belong to the expected text, because statements are compared character
// by character.
inline const char kNotOwners[] =
    " O.OWNER NOT IN ('PUBLIC', 'SYSTEM', 'SYS', 'CTXSYS', 'MDSYS', 'MTSSYS', 'ORDSYS') ";

}  // namespace cattext
