// The library's and the drivers' trace writers, each run in a helper process of its
// own: the switch is settled once per process from files beside the executable.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dbgate/sqlcli.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace {

// Each test prepares a folder with a helper program and its switch files, runs one scenario there,
// and judges the exit code, the printed text and the files left behind. Switch files meant to
// count must be put in before Start, because the writers settle their switches at the first call.
// Names of trace files hold the process and thread ids, so expected names can be built after the
// run and not before. This password is handed to the helpers and must not turn up in the files,
// plain or encoded.
constexpr char kPassword[] = "Wren7QuillSecret";

// A line is the time as "hh:mm:ss", a blank and the text; in the pattern of the text
// "%5" and "%6" stand for that many digits, everything else for itself.
bool LineMatches(const std::string& line, const std::string& pattern)
{
    // The length is tested first, so the loop never reads past the end of a short line.
    auto digits = [&](size_t at, size_t n) {
        if (line.size() < at + n) return false;
        for (size_t k = 0; k < n; ++k)
            if (line[at + k] < '0' || line[at + k] > '9') return false;
        return true;
    };
    // The order matters: digits(6, 2) proves at least 8 characters before compare is called, which
    // would throw for a position beyond the end. With exactly 8, compare at position 8 sees an
    // empty part, which differs from the blank, and the line is refused.
    if (!digits(0, 2) || !digits(3, 2) || !digits(6, 2) || line.compare(2, 1, ":") != 0 ||
        line.compare(5, 1, ":") != 0 || line.compare(8, 1, " ") != 0)
        return false;
    // The time fills positions 0 to 7 and the blank position 8.
    size_t i = 9;
    for (size_t j = 0; j < pattern.size(); ++j) {
        if (pattern[j] == '%' && j + 1 < pattern.size() && (pattern[j + 1] == '5' || pattern[j + 1] == '6')) {
            // The increment moves j onto the digit, and the loop's own step then passes it. "%5"
            // takes exactly five digits: a sixth would be held against the blank that follows in
            // the patterns and fail.
            size_t n = static_cast<size_t>(pattern[++j] - '0');
            if (!digits(i, n)) return false;
            i += n;
        } else if (i >= line.size() || line[i++] != pattern[j]) {
            return false;
        }
    }
    // Text left over after the pattern is a mismatch too, so nothing can trail behind a masked
    // password unnoticed.
    return i == line.size();
}

// Every line matches its pattern and there are no others.
void ExpectLines(const std::string& path, const std::vector<std::string>& patterns)
{
    std::string text = ReadFile(path);
    // back() needs a text that is not empty. An ASSERT in a helper function like this leaves the
    // function but not the calling test, which goes on with its later checks.
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines = SplitLines(text);
    // Must stop on a difference, since the loop below uses one index for both vectors.
    ASSERT_EQ(lines.size(), patterns.size()) << text;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(LineMatches(lines[i], patterns[i]))
            << "line " << i + 1 << ": " << lines[i] << "\npattern: " << patterns[i];
}

// A helper's folder whose runs send the event log to events.txt.
class Scene : public tsup::HelperDir {
public:
    using HelperDir::HelperDir;
    // Hides the base's Start, so that the event log of each run lands in the scene's own folder,
    // where Left and Holding look for it.
    tsup::Ran Start(const std::vector<std::string>& args) const
    {
        return HelperDir::Start(args, {"DBGATE_EVENTLOG_FILE=" + Path("events.txt")});
    }

    // Neither the test password nor its encoded form stands in any file.
    void ExpectNoPassword() const
    {
        // The encoder takes a writable text and kPassword is constant; sizeof copies the ending
        // zero as well.
        char clear[sizeof kPassword];
        std::memcpy(clear, kPassword, sizeof kPassword);
        const std::string encoded = SQLPasswdEncode(clear);
        // Comparing with an empty set, instead of asking for emptiness, makes a failure print what
        // was found.
        EXPECT_EQ(Holding(kPassword), std::set<std::string>{});
        EXPECT_EQ(Holding(encoded), std::set<std::string>{});
    }
};

std::string Name(const char* prefix, int pid, int tid)
{
    char buf[64];
    // Must build the same name as OwnFile in the helpers: the low 16 bits of each id, padded to
    // five digits, which is enough for 65535. Process 70000 with thread 70001 gives
    // CLI0446404465.log.
    std::snprintf(buf, sizeof buf, "%s%05d%05d.log", prefix, pid & 0xffff, tid & 0xffff);
    return buf;
}

// The main thread's id is the process id.
std::string MainName(const char* prefix, const tsup::Ran& run)
{
    return Name(prefix, run.pid, run.pid);
}

std::vector<int> Tids(const std::string& out)
{
    std::vector<int> tids;
    // The ids come back in the order of printing, already cut to 16 bits, so the mask in Name
    // leaves them as they are.
    for (const auto& line : SplitLines(out))
        if (line.rfind("tid=", 0) == 0) tids.push_back(std::atoi(line.c_str() + 4));
    return tids;
}

void ExpectPrivate(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself, so a link fails the next check even if it points to a
    // private regular file. 077 covers all permission bits of group and others.
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 077, 0u) << path;
}

// ---- the library's writer --------------------------------------------------------

TEST(LibraryTrace, WithoutSwitchNothingIsWritten)
{
    for (const char* what : {"lines", "late"}) {
        Scene s(LOGS_LIB_HELPER);
        ASSERT_TRUE(s.Ready());
        tsup::Ran run = s.Start({what, kPassword});
        ASSERT_EQ(run.exitCode, 0) << what;
        EXPECT_NE(run.out.find("fTraceOn=0"), std::string::npos) << what << ": " << run.out;
        // "late" creates the switch after the first line: it changes nothing.
        EXPECT_EQ(s.Left({"CLI.log"}), std::set<std::string>{}) << what;
    }
}

TEST(LibraryTrace, LineShapesAndNoPassword)
{
    Scene s(LOGS_LIB_HELPER);
    ASSERT_TRUE(s.Ready());
    s.Put("CLI.log");
    tsup::Ran run = s.Start({"lines", kPassword});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("fTraceOn=1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("roundtrip=1"), std::string::npos) << run.out;
    std::string file = MainName("CLI", run);
    EXPECT_EQ(s.Left({"CLI.log"}), std::set<std::string>{file});
    ExpectPrivate(s.Path(file));
    // The order is that of the calls in the helper's Lines. The pwfunc lines come from the
    // password functions, which trace their own entry; the flag is the one argument of theirs that
    // appears. The five digits are the source line and are not pinned, so the sources can be
    // edited freely.
    ExpectLines(s.Path(file), {
        R"(| cli_conn:%5 | ===== SQLAllocEnv)",
        R"(| helper:%5 | szServer=<NULL>)",
        R"(| helper:%5 | szUser=\0)",
        R"(| helper:%5 | cbPasswd=-3L)",
        R"(| helper:%5 | szSqlStr=CREATE USER u IDENTIFIED BY ********)",
        R"(| helper:%5 | szSqlStr=connect demo/********)",
        R"(| pwfunc:%5 | ===== SQLPasswdEncode)",
        R"(| pwfunc:%5 | ===== DBrcPasswdDecode)",
        R"(| pwfunc:%5 | ===== DBrcPasswdNothing)",
        R"(| pwfunc:%5 | ===== SQLGetPasswdDecodeFunc)",
        R"(| pwfunc:%5 | flag=0L)",
    });
    s.ExpectNoPassword();
}

TEST(LibraryTrace, FileOfExactlyTheLimitIsAppendedTo)
{
    Scene s(LOGS_LIB_HELPER);
    ASSERT_TRUE(s.Ready());
    s.Put("CLI.log");
    tsup::Ran run = s.Start({"limit"});
    ASSERT_EQ(run.exitCode, 0);
    std::string file = MainName("CLI", run);
    EXPECT_EQ(s.Left({"CLI.log"}), (std::set<std::string>{file, file + ".001"}));
    // "at limit" went into the file of 1,000,000 bytes; "past limit" found it larger.
    std::string copy = ReadFile(s.Path(file + ".001"));
    EXPECT_GT(copy.size(), 1000000u);
    // Grow fills the file with zero bytes behind "first", so the tail is compared and not the
    // lines.
    EXPECT_TRUE(copy.ends_with("| at limit\n")) << copy.substr(copy.size() - 40);
    ExpectLines(s.Path(file), {R"(| helper:%5 | past limit)"});
    ExpectPrivate(s.Path(file));
    ExpectPrivate(s.Path(file + ".001"));
}

TEST(LibraryTrace, CopiesAreNumberedOneToNineThenOneAgain)
{
    Scene s(LOGS_LIB_HELPER);
    ASSERT_TRUE(s.Ready());
    s.Put("CLI.log");
    tsup::Ran run = s.Start({"rotate"});
    ASSERT_EQ(run.exitCode, 0);
    std::string file = MainName("CLI", run);
    std::set<std::string> expected = {file};
    for (int k = 1; k <= 9; ++k) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", k);
        expected.insert(file + suffix);
        // Rotation k moved the line of rotation k-1 aside; the tenth replaced copy 001.
        std::string copy = ReadFile(s.Path(file + suffix));
        // Exactly the size that Grow set: the file was moved aside before the next line was
        // written, not after.
        EXPECT_EQ(copy.size(), 1000001u) << suffix;
        // Zero bytes follow the one real line up to the grown size, so it is cut out at its LF.
        std::string first = copy.substr(0, copy.find('\n'));
        // "rot=0" is written before the loop, and rotation 1 moves it to .001. Rotation 2 moves
        // "rot=1" to .002, and so on to "rot=8" in .009. Rotation 10 starts again at .001 and puts
        // "rot=9" there in place of "rot=0".
        EXPECT_TRUE(first.ends_with("| rot=" + std::to_string(k == 1 ? 9 : k - 1) + "L"))
            << suffix << ": " << first;
    }
    EXPECT_EQ(s.Left({"CLI.log"}), expected);
    ExpectLines(s.Path(file), {R"(| helper:%5 | rot=10L)"});
}

TEST(LibraryTrace, ThreadsShareTheCopyNumbering)
{
    Scene s(LOGS_LIB_HELPER);
    ASSERT_TRUE(s.Ready());
    s.Put("CLI.log");
    tsup::Ran run = s.Start({"threads"});
    ASSERT_EQ(run.exitCode, 0);
    std::vector<int> tids = Tids(run.out);
    ASSERT_EQ(tids.size(), 2u) << run.out;
    std::string a = Name("CLI", run.pid, tids[0]), b = Name("CLI", run.pid, tids[1]);
    // The second thread's first copy is .002, although no .001 of its file exists: the count
    // belongs to the process, not to a file. The helper joins the first thread before starting the
    // second, which fixes who gets which number.
    EXPECT_EQ(s.Left({"CLI.log"}), (std::set<std::string>{a, b, a + ".001", b + ".002"}));
    ExpectLines(s.Path(b), {R"(| helper:%5 | two)"});
}

TEST(LibraryTrace, PlantedLinkFifoOrFolderIsRefused)
{
    for (const char* kind : {"symlink", "fifo", "dir"}) {
        Scene s(LOGS_LIB_HELPER);
        ASSERT_TRUE(s.Ready());
        s.Put("CLI.log");
        s.Put("target.txt", "untouched\n");
        tsup::Ran run = s.Start({"planted", kind});
        ASSERT_EQ(run.exitCode, 0) << kind;  // returns, even for a FIFO without reader
        EXPECT_EQ(ReadFile(s.Path("target.txt")), "untouched\n") << kind;
        struct stat st;
        // What was planted must still stand under the trace file's name, neither written through
        // nor replaced. stat would follow the link to target.txt, a regular file, so lstat is
        // needed.
        ASSERT_EQ(lstat(s.Path(MainName("CLI", run)).c_str(), &st), 0) << kind;
        EXPECT_FALSE(S_ISREG(st.st_mode)) << kind;
    }
}

TEST(LibraryTrace, LinkInPlaceOfACopyIsReplacedNotFollowed)
{
    Scene s(LOGS_LIB_HELPER);
    ASSERT_TRUE(s.Ready());
    s.Put("CLI.log");
    s.Put("target.txt", "untouched\n");
    // The helper writes "old", links the name of the first copy to target.txt, grows its file past
    // the limit and writes "new", which forces a rotation onto the link.
    tsup::Ran run = s.Start({"copylink"});
    ASSERT_EQ(run.exitCode, 0);
    std::string file = MainName("CLI", run);
    EXPECT_EQ(ReadFile(s.Path("target.txt")), "untouched\n");
    // This check refuses links, so passing it shows that a regular file has taken the link's
    // place.
    ExpectPrivate(s.Path(file + ".001"));
    std::string copy = ReadFile(s.Path(file + ".001"));
    EXPECT_TRUE(copy.substr(0, copy.find('\n')).ends_with("| old"));
    ExpectLines(s.Path(file), {R"(| helper:%5 | new)"});
}

// ---- the drivers' writers ---------------------------------------------------------

struct SwitchCase {
    const char* label;
    // Put into the folder before the start, and later left out of the listing.
    std::set<std::string> switches;
    const char* flags;  // fTraceOn, fSqlLogOn, fEventLogOn after the run
    bool trace, sqlLog, events;
};

TEST(DriverLogs, EachSwitchFileSwitchesItsOutputOnly)
{
    // The "lines" scenario calls all three writers, so all three switches are settled by its end,
    // and a 0 in the flags means that the switch file was looked for and not found.
    const SwitchCase cases[] = {
        {"none", {}, "000", false, false, false},
        {"trace", {"CLI.log"}, "100", true, false, false},
        {"sql log", {"CLISQL.log"}, "010", false, true, false},
        {"event log", {"CLI.err"}, "001", false, false, true},
        {"all", {"CLI.log", "CLISQL.log", "CLI.err"}, "111", true, true, true},
    };
    for (const auto& c : cases) {
        Scene s(LOGS_DRV_HELPER);
        ASSERT_TRUE(s.Ready());
        for (const auto& name : c.switches) s.Put(name);
        tsup::Ran run = s.Start({"lines", kPassword});
        ASSERT_EQ(run.exitCode, 0) << c.label;
        EXPECT_NE(run.out.find(std::string("flags=") + c.flags), std::string::npos)
            << c.label << ": " << run.out;
        std::set<std::string> expected;
        if (c.trace) expected.insert(MainName("CLI", run));
        if (c.sqlLog) expected.insert(MainName("CLISQL", run));
        if (c.events) expected.insert("events.txt");
        EXPECT_EQ(s.Left(c.switches), expected) << c.label;
        s.ExpectNoPassword();
    }
}

TEST(DriverLogs, LineShapesAndNoPassword)
{
    Scene s(LOGS_DRV_HELPER);
    ASSERT_TRUE(s.Ready());
    for (const char* name : {"CLI.log", "CLISQL.log", "CLI.err"}) s.Put(name);
    tsup::Ran run = s.Start({"lines", kPassword});
    ASSERT_EQ(run.exitCode, 0);
    std::string trace = s.Path(MainName("CLI", run)), sqlLog = s.Path(MainName("CLISQL", run));
    ExpectPrivate(trace);
    ExpectPrivate(sqlLog);
    ExpectPrivate(s.Path("events.txt"));
    ExpectLines(trace, {
        R"(| orafconf:%6 | load... Multi Thread Dll.)",
        R"(| ostmt:%6 | ----- ORAFreeStmt)",
        R"(| ostmt:%6 | pStmt->vcCurName=<NULL>)",
        R"(| ostmt:%6 | szSqlStr=\0)",
        R"(| ostmt:%6 | fOption=1L)",
        R"(| ostmt:%6 | szSqlStr=ALTER USER scott IDENTIFIED BY ******** REPLACE ********)",
        R"(| ostmt:%6 | szSqlStr=connect scott/********)",
    });
    // The ALTER USER line stands twice because the helper hands it over once through SqlTraceText
    // and once in clear; the writer must bring both to the same text. The last two lines are a
    // null and an empty statement.
    ExpectLines(sqlLog, {
        R"(| load... Multi Thread Dll.)",
        R"(| ALTER USER scott IDENTIFIED BY ******** REPLACE ********)",
        R"(| ALTER USER scott IDENTIFIED BY ******** REPLACE ********)",
        R"(| connect scott/********)",
        R"(| <NULL>)",
        R"(| \0)",
    });
    // The CR and the LF inside the first message each become a blank, hence the two blanks before
    // "Retry", and each report stays on one line.
    EXPECT_EQ(ReadFile(s.Path("events.txt")),
              "Brindlemoorvale(CLI): Brindlemoorvale(CLI) Connection pool is full.  Retry later.\n"
              "Brindlemoorvale(CLI): Brindlemoorvale(CLI) CREATE USER u IDENTIFIED BY ********\n");
    s.ExpectNoPassword();
}

TEST(DriverLogs, SwitchFilesCreatedLaterChangeNothing)
{
    Scene s(LOGS_DRV_HELPER);
    ASSERT_TRUE(s.Ready());
    tsup::Ran run = s.Start({"late"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("flags=000"), std::string::npos) << run.out;
    // The helper creates all three switch files between its two rounds of calls, so they are left
    // out; neither round may leave a log or events.txt.
    EXPECT_EQ(s.Left({"CLI.log", "CLISQL.log", "CLI.err"}), std::set<std::string>{});
}

TEST(DriverLogs, EachThreadWritesItsOwnFiles)
{
    Scene s(LOGS_DRV_HELPER);
    ASSERT_TRUE(s.Ready());
    for (const char* name : {"CLI.log", "CLISQL.log"}) s.Put(name);
    tsup::Ran run = s.Start({"threads"});
    ASSERT_EQ(run.exitCode, 0);
    // The event log was never called: its switch is still pending.
    EXPECT_NE(run.out.find("flags=111"), std::string::npos) << run.out;
    std::vector<int> tids = Tids(run.out);
    ASSERT_EQ(tids.size(), 2u) << run.out;
    // With equal ids both threads would share one file name, and the checks for one line per file
    // below would mean nothing.
    ASSERT_NE(tids[0], tids[1]);
    std::set<std::string> expected;
    for (int tid : tids) {
        expected.insert(Name("CLI", run.pid, tid));
        expected.insert(Name("CLISQL", run.pid, tid));
        // Exactly one line in each file: two first calls at the same time must neither lose a line
        // nor put it into the other thread's file.
        ExpectLines(s.Path(Name("CLI", run.pid, tid)), {R"(| othread:%6 | one line)"});
        ExpectLines(s.Path(Name("CLISQL", run.pid, tid)), {R"(| one statement)"});
    }
    EXPECT_EQ(s.Left({"CLI.log", "CLISQL.log"}), expected);
}

TEST(DriverLogs, PlantedLinkFifoOrFolderIsRefused)
{
    for (const char* kind : {"symlink", "fifo", "dir"}) {
        Scene s(LOGS_DRV_HELPER);
        ASSERT_TRUE(s.Ready());
        for (const char* name : {"CLI.log", "CLISQL.log"}) s.Put(name);
        s.Put("target.txt", "untouched\n");
        // The helper plants the same kind under both names before its first call to a writer, so
        // the writers meet it when they first open their files.
        tsup::Ran run = s.Start({"planted", kind});
        ASSERT_EQ(run.exitCode, 0) << kind;
        EXPECT_EQ(ReadFile(s.Path("target.txt")), "untouched\n") << kind;
        for (const char* prefix : {"CLI", "CLISQL"}) {
            struct stat st;
            // Both writers are checked, as each opens a file of its own and has to refuse the
            // planted name by itself.
            ASSERT_EQ(lstat(s.Path(MainName(prefix, run)).c_str(), &st), 0) << kind;
            EXPECT_FALSE(S_ISREG(st.st_mode)) << kind << " " << prefix;
        }
    }
}

}  // namespace
