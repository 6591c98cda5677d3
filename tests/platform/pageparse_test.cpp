#include "htmlparse/confinement.h"
#include "htmlparse/pageparseserver.h"
#include "platform/innertext.h"
#include "platform/pageloader.h"
#include "platform/pageparse.h"
#include "platform/webtext.h"
#include "support/fixtureserver.h"
#include "support/panelkit.h"
#include "support/recorders.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace veldrin {
namespace {

using test::FixtureServer;

// Unclosed nested elements: the parser's time grows with the square of the depth, many seconds
// for this page.
QByteArray deepPage()
{
    return QByteArrayLiteral("<html><body>") + QByteArray("<div>").repeated(100000) + "本站主数据：";
}

// The address space this process holds, in KiB.
long addressSpaceKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    }
    return -1;
}

// How much more address space the process held at the most while `work` ran, in KiB; watched
// by a thread that is running (and has its own memory) before the work starts.
long addressSpaceGrownKiB(const std::function<void()>& work)
{
    std::atomic<long> before { -1 };
    std::atomic<long> most { -1 };
    std::atomic<bool> done { false };
    std::thread watcher([&] {
        before = addressSpaceKiB();
        while (!done) {
            most = std::max(most.load(), addressSpaceKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (before < 0)
        std::this_thread::yield();
    work();
    done = true;
    watcher.join();
    return most - before;
}

// The start of the file `name` of the process `pid` in /proc; empty where the process is gone
// (it may go while it is read).
std::string procFileOf(pid_t pid, const char* name)
{
    const int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[512];
    const ssize_t got = read(fd, text, sizeof text);
    close(fd);
    return got > 0 ? std::string(text, size_t(got)) : std::string();
}

// The processes `pid` forked that are still running.
std::vector<pid_t> runningChildrenOf(pid_t pid)
{
    std::vector<pid_t> running;
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; list >> child;) {
        const std::string line = procFileOf(child, "stat");
        const size_t state = line.rfind(')') + 2;
        if (state < line.size() && line[state] != 'Z' && line[state] != 'X')
            running.push_back(child);
    }
    return running;
}

// Whether `pid` is a spare a parser's program keeps ready for the page to come: it has no page.
bool isSpare(pid_t pid)
{
    return procFileOf(pid, "comm") == "veldrin-spare\n";
}

// The pages' processes the parser's program `server` forked that are still running.
std::vector<pid_t> runningPagesOf(pid_t server)
{
    std::vector<pid_t> pages = runningChildrenOf(server);
    std::erase_if(pages, isSpare);
    return pages;
}

// The spares the parser's program `server` keeps ready.
std::vector<pid_t> sparesOf(pid_t server)
{
    std::vector<pid_t> spares = runningChildrenOf(server);
    std::erase_if(spares, [](pid_t child) { return !isSpare(child); });
    return spares;
}

// Reaps the spares that came to this process (as orphans, to a subreaper) and have ended: how
// many are still running.
int reapEndedSpares()
{
    int running = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;) {
            if (!isSpare(child))
                continue;
            if (waitpid(child, nullptr, WNOHANG) == 0)
                ++running;
        }
    }
    return running;
}

// How many descriptors `pid` holds; -1 once it is gone.
int descriptorsOf(pid_t pid)
{
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
    return error ? -1 : int(std::distance(entries, std::filesystem::directory_iterator()));
}

// Whether the parser's program `pid` holds a request's file: from the moment it takes the
// request until it has named the page's process to its caller.
bool holdsARequest(pid_t pid)
{
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error).string().find("memfd:") != std::string::npos)
            return true;
    }
    return false;
}

// The lines of /proc/<pid>/`file` that start with `key`.
std::string linesOf(pid_t pid, const char* file, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string found;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key))
            found += line + "\n";
    }
    return found;
}

// Whether the process behind `pidfd` ends within `wait`.
bool endsWithin(int pidfd, std::chrono::milliseconds wait)
{
    pollfd ended { pidfd, POLLIN, 0 };
    return poll(&ended, 1, int(wait.count())) == 1;
}

int pidfdOf(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

// The program's own rule, beside the running program and nowhere else. A test runs from a
// folder of the build where no parser stands, though the build made one.
class NoPageParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        named = pageParserProgram();
        setPageParserProgram({});
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        ASSERT_GT(length, 0);
        const std::string self(path, size_t(length));
        beside = self.substr(0, self.rfind('/') + 1) + "veldrin-pageparse";
        ASSERT_NE(access(beside.c_str(), F_OK), 0) << "a parser beside the test";
    }
    void TearDown() override { setPageParserProgram(named); }

    std::string named; // by the test main
    std::string beside;
};

// Not even a page the parser would read in no time is parsed: no text, and the program says
// once where it looked for the parser.
TEST_F(NoPageParser, NoPageIsParsedAndWhereTheParserWasLookedForIsSaidOnce)
{
    EXPECT_EQ(pageParserProgram(), beside);
    const QByteArray page("<p>a</p>");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(innerTextOfUtf8Html(page, ParseStop {}));
    EXPECT_FALSE(parseUtf8HtmlPage(page, QUrl(), ParseStop {}));
    EXPECT_EQ(innerTextOfUtf8Html(page), QString());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "veldrin: could not start the page parser " + beside + ": posix_spawn: No such file or directory\n");
    EXPECT_EQ(htmlParsesRunning(), 0);
    EXPECT_FALSE(test::hasChildProcesses());
}

// Both roads a page takes end in their failure as soon as the page is in, for a page read in no
// time and for one that would keep a parser busy for seconds: the reason is the page that could
// not be parsed, not a time-out run into.
TEST_F(NoPageParser, BothRoadsFailOnceThePageIsIn)
{
    FixtureServer server;
    server.setPage(QStringLiteral("/small"), QByteArrayLiteral("<p>本站主数据：</p>"));
    server.setPage(QStringLiteral("/deep"), deepPage());
    FetchLimits limits;
    limits.totalTimeout = std::chrono::seconds(60);
    testing::internal::CaptureStderr();
    for (const char* path : { "/small", "/deep" }) {
        SCOPED_TRACE(path);
        const QString url = server.url(QString::fromLatin1(path));
        const WebText text = GetWebText(url, limits);
        EXPECT_FALSE(text.ok);
        EXPECT_EQ(text.error, unparsedPageError());
        EXPECT_TRUE(text.text.isEmpty());

        const auto loader = createHttpPageLoader(limits);
        bool complete = false;
        QObject::connect(loader.get(), &PageLoader::documentComplete, [&] { complete = true; });
        loader->navigate(url);
        ASSERT_TRUE(test::waitUntil([&] { return complete; }));
        EXPECT_EQ(loader->loadError(), unparsedPageError());
        EXPECT_TRUE(loader->innerText().isEmpty());
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_EQ(htmlParsesRunning(), 0);
}

// What the user sees: a lookup on the page-text fetch and one on the page loader show their
// failure boxes and give their panels back.
TEST_F(NoPageParser, LookupsShowTheirFailureBoxes)
{
    FixtureServer server;
    server.setGbkPage(QStringLiteral("/whois/example.cn"), QStringLiteral("<p>注册商：某某</p>"));
    server.setGbkPage(QStringLiteral("/f"), QStringLiteral("<p>刘德华吧</p>"));
    test::TestSeams seams(server.host(), server.port());
    testing::internal::CaptureStderr();

    test::BuiltPanel whois = test::buildPanel(QStringLiteral("frmYuMing"), seams.context);
    whois.control<QLineEdit>(u"txtYuMing")->setText(QStringLiteral("example.cn"));
    QTest::mouseClick(whois.control<QPushButton>(u"cmdYuMingChaXun"), Qt::LeftButton);
    ASSERT_EQ(seams.dialogs.boxes.size(), 1);
    EXPECT_TRUE(seams.dialogs.boxes[0].text.startsWith(u"在查找域名信息过程中出现错误，错误原因："));
    EXPECT_TRUE(whois.control<QPushButton>(u"cmdYuMingChaXun")->isEnabled());

    seams.dialogs.boxes.clear();
    test::BuiltPanel forum = test::buildPanel(QStringLiteral("frmMX"), seams.context);
    forum.control<QLineEdit>(u"txtMXName")->setText(QStringLiteral("刘德华"));
    QTest::mouseClick(forum.control<QPushButton>(u"cmdMXCX"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !seams.dialogs.boxes.isEmpty(); }));
    EXPECT_EQ(seams.dialogs.boxes[0].text,
              QStringLiteral("没有查询到结果，可能由于服务器问题或网络问题，请稍后重试！"));
    EXPECT_TRUE(forum.control<QPushButton>(u"cmdMXCX")->isEnabled());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(server.requests().size(), 2);
}

ParseStop aFewSeconds()
{
    return ParseStop { nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(5) };
}

// A parser named in a folder of the test's own, where each case puts what stands there.
class ParserThatCannotServe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        named = pageParserProgram();
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("veldrin-pageparse"));
        setPageParserProgram(program.toStdString());
    }
    void TearDown() override { setPageParserProgram(named); }

    // A shell script as the parser: `body` its commands, executable or not.
    void standing(const char* body, bool executable = true)
    {
        QFile::remove(program);
        if (!body)
            return;
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\n") + body + '\n');
        script.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        ASSERT_TRUE(script.setPermissions(permissions));
    }

    std::string named; // by the test main
    QTemporaryDir folder;
    QString program;
};

// Why no page is read is said, each cause once however many pages meet it, and a cause met
// again after another is not said twice: a parser missing, not executable, and one that ends
// before it takes a page, by itself or by a signal.
TEST_F(ParserThatCannotServe, EachCauseIsSaidOnce)
{
    const std::string where = "veldrin: could not start the page parser " + program.toStdString() + ": ";
    const std::string ended
        = "veldrin: the page parser " + program.toStdString() + " ended at once, before it took a page: ";
    const struct
    {
        const char* standing;
        bool executable;
        std::string said;
    } cases[] = {
        { nullptr, true, where + "posix_spawn: No such file or directory\n" },
        { "exit 3", false, where + "posix_spawn: Permission denied\n" },
        { "exit 3", true, ended + "exit status 3\n" },
        { "kill -TERM $$", true, ended + "killed by signal 15 (Terminated)\n" },
        { nullptr, true, "" },
        { "exit 3", true, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standing ? c.standing : "missing");
        standing(c.standing, c.executable);
        testing::internal::CaptureStderr();
        for (int page = 0; page < 3; ++page)
            EXPECT_FALSE(innerTextOfUtf8Html(QByteArray("<p>a</p>"), aFewSeconds()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
    }
}

// How a process forked from the test's ended, and what it said on its standard error: for
// what cannot be undone in the test's own process (a system call filter, a lower limit).
struct ChildRun
{
    int status = -1;
    std::string said;
};

ChildRun runInChild(const std::function<int()>& body)
{
    ChildRun run;
    const int said = memfd_create("said", MFD_CLOEXEC);
    if (said < 0)
        return run;
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(said, STDERR_FILENO);
        const int code = body();
        endPageParser();
        _exit(code);
    }
    if (child > 0)
        waitpid(child, &run.status, 0);
    char bytes[4096];
    ssize_t got;
    while ((got = pread(said, bytes, sizeof bytes, off_t(run.said.size()))) > 0)
        run.said.append(bytes, size_t(got));
    close(said);
    return run;
}

bool exitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// A kernel without pidfd_open (before 5.3), or a system call filter that refuses it: the parser
// cannot be started, and the program says which call failed and why.
TEST(ParserStart, AMissingOrRefusedPidfdOpenIsSaid)
{
    const std::string where = "veldrin: could not start the page parser " + pageParserProgram() + ": pidfd_open: ";
    const std::string tooOld = "(it needs Linux 5.3 or later, and no system call filter that refuses it)";
    const struct
    {
        int error;
        std::string said;
    } cases[] = {
        { ENOSYS, where + "Function not implemented " + tooOld + "\n" },
        { EPERM, where + "Operation not permitted\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ChildRun run = runInChild([&c] {
            sock_filter refusePidfdOpen[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(c.error)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            const sock_fprog filter { std::size(refusePidfdOpen), refusePidfdOpen };
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
                return 2;
            for (int page = 0; page < 2; ++page) {
                if (innerTextOfUtf8Html(QByteArray("<p>a</p>"), aFewSeconds()))
                    return 1;
            }
            return 0;
        });
        EXPECT_TRUE(exitedWith(run.status, 0)) << run.status;
        EXPECT_EQ(run.said, c.said);
    }
}

// A system that refuses the confinement of a page's process (a kernel without seccomp filters,
// or a filter of its own that refuses the call): no page is read unconfined, the program lives
// on, and standard error says which call failed and why.
TEST(ParserStart, APageThatCannotBeConfinedIsNotReadAndSaysWhy)
{
    const ChildRun run = runInChild([] {
        sock_filter refuseSeccomp[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_seccomp, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(ENOSYS)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog filter { std::size(refuseSeccomp), refuseSeccomp };
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
            return 2;
        return innerTextOfUtf8Html(QByteArray("<p>a</p>"), aFewSeconds()) ? 1 : 0;
    });
    EXPECT_TRUE(exitedWith(run.status, 0)) << run.status;
    EXPECT_NE(run.said.find("veldrin-pageparse: a page's process could not confine itself: seccomp: Function not "
                            "implemented; its page is not read\n"),
              std::string::npos)
        << run.said;
}

// A file-size limit below a page's size makes writing its request fail, where it would raise
// SIGXFSZ and end the program: that page fails, the program lives on and says why, the next
// page within the limit is read, and the signal neither waits blocked nor stays pending.
TEST(ParserStart, AFileSizeLimitIsAFailedParseNotTheProgramsEnd)
{
    const ChildRun run = runInChild([] {
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        const QByteArray large = "<p>" + QByteArray(64 * 1024, 'a') + "</p>";
        if (innerTextOfUtf8Html(large, aFewSeconds()))
            return 3;
        if (innerTextOfUtf8Html(QByteArray("<p>a</p>"), aFewSeconds()) != std::optional(QStringLiteral("a")))
            return 4;
        sigset_t blocked;
        sigset_t pending;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        sigpending(&pending);
        return sigismember(&blocked, SIGXFSZ) || sigismember(&pending, SIGXFSZ) ? 5 : 0;
    });
    EXPECT_TRUE(exitedWith(run.status, 0)) << run.status;
    EXPECT_EQ(run.said, "veldrin: could not hand a page to the page parser: its request file: File too large\n");
}

// The fake parser (tests/platform/fakepageparser.cpp) in place of the real one: the page it is
// handed names what it does.
class FakePageParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        named = pageParserProgram();
        setPageParserProgram(FAKE_PAGEPARSER);
    }
    void TearDown() override { setPageParserProgram(named); }

    static ParseStop stop()
    {
        return ParseStop { nullptr, std::chrono::steady_clock::now() + std::chrono::milliseconds(500) };
    }

    std::string named; // by the test main
};

// What a parser answers is read as input from outside. Whatever it does, the caller has its
// answer or nothing by its stop, and no process of it is left: a parser that answers and then
// goes on is ended, and one that claims more than the page can give is refused before anything
// is allocated for it (2^40 units would end the program).
TEST_F(FakePageParser, WhateverItDoesTheCallerHasItsAnswerOrNothingByItsStop)
{
    const QString fakeText = QStringLiteral("answered by the fake parser");
    const struct
    {
        const char* fault;
        bool answered;
    } cases[] = {
        { "answer", true },       { "answer then hang", true }, { "silent", false },     { "garbage", false },
        { "wrong magic", false }, { "other version", false },   { "huge text", false },  { "huge links", false },
        { "cut short", false },   { "crash", false },           { "exit early", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const QByteArray page(c.fault);
        const std::optional<QString> text = innerTextOfUtf8Html(page, stop());
        const std::optional<HtmlPage> whole
            = parseUtf8HtmlPage(page, QUrl(QStringLiteral("http://example.com/")), stop());
        if (c.answered) {
            EXPECT_EQ(text, std::optional<QString>(fakeText));
            ASSERT_TRUE(whole);
            EXPECT_EQ(whole->innerText, fakeText);
            EXPECT_EQ(whole->links, QStringList { QStringLiteral("http://example.com/a") });
            EXPECT_EQ(whole->title, QStringLiteral("fake"));
        } else {
            EXPECT_FALSE(text);
            EXPECT_FALSE(whole);
        }
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
    }
}

// An answer costs the program no more than one bound, whatever the parser sends: a text that
// passes it is refused before it is read, and what is made of an answer (its title, its links
// made absolute) before it is made where its size is known, else as soon as it passes it;
// making links ends at the stop. Each case sends what this process could hold (a few hundred
// MiB), so that only the bound or the stop refuses it.
TEST_F(FakePageParser, AnAnswerCostsNoMoreThanTheBound)
{
    using namespace std::chrono_literals;
    const struct
    {
        const char* fault;
        std::chrono::milliseconds stop;
        bool textAnswered; // on the road of the text alone, where there is no title or link
        bool refusedAtOnce; // before anything is made of what came
    } cases[] = {
        { "text past the bound", 30s, false, true },  { "title past the bound", 30s, true, false },
        { "links past the bound", 30s, true, false }, { "empty links past the bound", 30s, true, true },
        { "links at the stop", 1s, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const QByteArray page(c.fault);
        const std::optional<QString> text
            = innerTextOfUtf8Html(page, ParseStop { nullptr, std::chrono::steady_clock::now() + c.stop });
        EXPECT_EQ(text.has_value(), c.textAnswered);
        std::optional<HtmlPage> whole = HtmlPage {};
        const long grownKiB = addressSpaceGrownKiB([&] {
            whole = parseUtf8HtmlPage(page, QUrl(QStringLiteral("http://example.com/")),
                                      ParseStop { nullptr, std::chrono::steady_clock::now() + c.stop });
        });
        EXPECT_FALSE(whole);
        if (c.refusedAtOnce) {
            EXPECT_LT(grownKiB, long(pageparse::maxAnswerBytes / 1024 / 4));
        }
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
    }
}

// A head's claim costs nothing until its bytes arrive: a parser that claims a text as large as
// the bound, sends a little of it and hangs holds no more than that while its caller waits for
// it, to its stop.
TEST_F(FakePageParser, AClaimCostsNothingUntilItsBytesArrive)
{
    std::optional<QString> text = QString();
    const long grownKiB
        = addressSpaceGrownKiB([&] { text = innerTextOfUtf8Html(QByteArray("claims the bound"), stop()); });
    EXPECT_FALSE(text);
    EXPECT_LT(grownKiB, long(pageparse::maxAnswerBytes / 1024 / 4));
    EXPECT_EQ(htmlParsesRunning(), 0);
}

// The parser's program itself may end, or stop taking requests: the page it was asked for
// fails by its stop, and the program is started anew, at once for one that ended, and for one
// that stopped once a request it did not take has shown it: that page's own, where the
// program stopped before it named the page's process, else the next.
TEST_F(FakePageParser, AProgramThatEndsOrStopsTakingRequestsIsStartedAnew)
{
    const QByteArray answer("answer");
    const std::optional<QString> answered(QStringLiteral("answered by the fake parser"));
    const struct
    {
        const char* fault;
        bool nextMayFail;
    } cases[] = {
        { "server dies", false },
        { "server stops", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(innerTextOfUtf8Html(answer, stop()), answered);
        const pid_t first = pageParserProcess();
        EXPECT_FALSE(innerTextOfUtf8Html(QByteArray(c.fault), stop()));
        if (!innerTextOfUtf8Html(answer, stop())) {
            EXPECT_TRUE(c.nextMayFail);
        }
        EXPECT_EQ(innerTextOfUtf8Html(answer, stop()), answered);
        EXPECT_NE(pageParserProcess(), first);
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
    }
}

// Each page is parsed in a process of its own, never in one that served another page before
// it, and that process is gone once its parse has returned. The process the parser's program
// keeps ready for the next page ends with that program, however the program ends.
TEST_F(FakePageParser, EachPageHasAProcessOfItsOwnAndTheProcessKeptReadyEndsWithTheProgram)
{
    std::set<QString> pages;
    constexpr size_t parses = 5;
    for (size_t i = 0; i < parses; ++i) {
        const std::optional<QString> page = innerTextOfUtf8Html(QByteArray("pid"), stop());
        ASSERT_TRUE(page);
        pages.insert(*page);
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
    }
    EXPECT_EQ(pages.size(), parses);
    const pid_t server = pageParserProcess();
    EXPECT_FALSE(pages.contains(QString::number(server)));

    std::vector<pid_t> spares;
    ASSERT_TRUE(test::waitUntil([&] { return !(spares = sparesOf(server)).empty(); }));
    std::vector<int> ready;
    for (const pid_t spare : spares)
        ready.push_back(int(syscall(SYS_pidfd_open, spare, 0)));
    kill(server, SIGKILL);
    for (const int spare : ready) {
        ASSERT_GE(spare, 0);
        pollfd ended { spare, POLLIN, 0 };
        EXPECT_EQ(poll(&ended, 1, 5000), 1) << "a spare outlived its program";
        close(spare);
    }
    EXPECT_TRUE(innerTextOfUtf8Html(QByteArray("answer"), stop())) << "no parser started anew";
    EXPECT_FALSE(test::hasChildProcesses());
}

// A page's process holds what its own request needs and nothing of another page's, however
// many are in parse beside it.
TEST_F(FakePageParser, APagesProcessHoldsNothingOfAnotherPage)
{
    const std::optional<QString> alone = innerTextOfUtf8Html(QByteArray("descriptors"), stop());
    ASSERT_TRUE(alone);
    std::vector<std::thread> others;
    for (int i = 0; i < 3; ++i)
        others.emplace_back([] { innerTextOfUtf8Html(QByteArray("silent"), stop()); });
    QTest::qWait(100);
    EXPECT_EQ(innerTextOfUtf8Html(QByteArray("descriptors"), stop()), alone);
    for (std::thread& other : others)
        other.join();
    EXPECT_EQ(htmlParsesRunning(), 0);
    EXPECT_FALSE(test::hasChildProcesses());
}

// One page's trouble stays with that page: a parser's program that stops taking requests is
// ended at the stop of the page it did not take, and a page it forked before goes on to give
// its text.
TEST_F(FakePageParser, APageOutlivesTheProgramThatForkedIt)
{
    const std::optional<QString> answered(QStringLiteral("answered by the fake parser"));
    ASSERT_EQ(innerTextOfUtf8Html(QByteArray("answer"), stop()), answered);
    ASSERT_EQ(htmlParsesRunning(), 0); // that page's process is gone: the only page is the next
    const pid_t held = pageParserProcess();
    std::optional<QString> longText;
    std::thread longParse([&] {
        longText
            = innerTextOfUtf8Html(QByteArray("answer late"),
                                  ParseStop { nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(20) });
    });
    std::vector<pid_t> pages;
    // Named to its caller once the program holds nothing of the request any more.
    ASSERT_TRUE(test::waitUntil([&] {
        pages = runningPagesOf(held);
        return pages.size() == 1 && !holdsARequest(held);
    }));
    const int longPage = pidfdOf(pages[0]);
    ASSERT_GE(longPage, 0);
    kill(held, SIGSTOP);
    EXPECT_FALSE(
        innerTextOfUtf8Html(QByteArray("answer"),
                            ParseStop { nullptr, std::chrono::steady_clock::now() + std::chrono::milliseconds(300) }));
    EXPECT_NE(pageParserProcess(), held);
    longParse.join();
    EXPECT_EQ(longText, answered);
    // Its parse has it ended, without waiting for the end, and counts it until it is gone.
    EXPECT_EQ(htmlParsesRunning(), 0);
    EXPECT_TRUE(endsWithin(longPage, std::chrono::milliseconds(0)));
    close(longPage);
    EXPECT_FALSE(test::hasChildProcesses());
}

// A stop reached while the program has not yet named the page's process, or right after it
// did, leaves no page's process running: not when the parse returns, nor once the program has
// gone on.
TEST_F(FakePageParser, AStopAroundThePageBeingNamedLeavesNoPageRunning)
{
    for (const auto continued : { std::chrono::milliseconds(40), std::chrono::milliseconds(60) }) {
        SCOPED_TRACE(continued.count());
        ASSERT_TRUE(innerTextOfUtf8Html(QByteArray("answer"), stop()));
        const pid_t server = pageParserProcess();
        kill(server, SIGSTOP);
        const auto asked = std::chrono::steady_clock::now();
        std::thread goOn([&] {
            std::this_thread::sleep_until(asked + continued);
            kill(server, SIGCONT);
        });
        EXPECT_FALSE(
            innerTextOfUtf8Html(QByteArray("silent"), ParseStop { nullptr, asked + std::chrono::milliseconds(50) }));
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
        goOn.join();
        // The program takes its requests in turn: once the next is answered, it has done with
        // the one given up.
        EXPECT_TRUE(innerTextOfUtf8Html(QByteArray("answer"), stop()));
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_TRUE(runningPagesOf(server).empty());
        EXPECT_FALSE(test::hasChildProcesses());
    }
}

// Processes a test made, or that came to it, ended and reaped however the test ends.
class Leftovers
{
public:
    ~Leftovers()
    {
        for (const auto& [pid, pidfd] : m_processes) {
            syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
            endsWithin(pidfd, std::chrono::seconds(5));
            waitpid(pid, nullptr, WNOHANG); // where it came to this process
            close(pidfd);
        }
    }
    void add(pid_t pid) { m_processes.emplace_back(pid, pidfdOf(pid)); }

private:
    std::vector<std::pair<pid_t, int>> m_processes;
};

// The program killed while pages are in parse, with its parser's program running or held:
// no page's process is left.
TEST_F(FakePageParser, WhenTheProgramIsKilledNoPageProcessIsLeft)
{
    // The orphans of the program forked here come to this process, where they can be seen,
    // and to no other test's.
    struct Reaper
    {
        Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
        ~Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } const reaper;
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "held" : "running");
        Leftovers leftovers;
        int started[2];
        ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
        const pid_t program = fork();
        if (program == 0) {
            const bool parsed = innerTextOfUtf8Html(QByteArray("answer"), ParseStop {}).has_value();
            // Once that page's process is gone, the only page is the next.
            if (!parsed || htmlParsesRunning() != 0 || write(started[1], "s", 1) != 1)
                _exit(1);
            innerTextOfUtf8Html(QByteArray("silent"), ParseStop {}); // never ends
            _exit(1);
        }
        ASSERT_GT(program, 0);
        leftovers.add(program);
        close(started[1]);
        char byte;
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        std::vector<pid_t> parsers = runningChildrenOf(program);
        ASSERT_EQ(parsers.size(), 1u);
        const pid_t server = parsers[0];
        leftovers.add(server);
        const int serverFd = pidfdOf(server);
        std::vector<pid_t> pages;
        ASSERT_TRUE(test::waitUntil([&] {
            pages = runningPagesOf(server);
            return pages.size() == 1 && !holdsARequest(server);
        }));
        leftovers.add(pages[0]);
        const int page = pidfdOf(pages[0]);
        if (held)
            kill(server, SIGSTOP);
        kill(program, SIGKILL);
        EXPECT_TRUE(endsWithin(page, std::chrono::seconds(5)));
        if (held)
            kill(server, SIGCONT);
        EXPECT_TRUE(endsWithin(serverFd, std::chrono::seconds(5))) << "the parser's program, its caller gone";
        // The spare it kept ready for the next page ends with it; orphaned, it came here.
        EXPECT_TRUE(test::waitUntil([] { return reapEndedSpares() == 0; }, std::chrono::seconds(5)))
            << "a spare outlived its program";
        close(page);
        close(serverFd);
    }
}

// A page's process, confined before it reads its page, is refused what a parse does not need.
// The same calls made unconfined go through: it is the confinement that refuses them.
TEST_F(FakePageParser, AConfinedPageProcessCannotOpenConnectOrExec)
{
    const struct
    {
        const char* call;
        bool goesThrough;
    } cases[] = {
        { "open a file", false },           { "connect a socket", false },           { "exec", false },
        { "open a file unconfined", true }, { "connect a socket unconfined", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(innerTextOfUtf8Html(QByteArray(c.call), stop()).has_value(), c.goesThrough);
        EXPECT_EQ(htmlParsesRunning(), 0);
        EXPECT_FALSE(test::hasChildProcesses());
    }
}

// A page whose parse would take more memory than its process may hold is a failed parse, and
// the next page is parsed.
TEST_F(FakePageParser, APageThatAllocatesPastItsLimitFailsAndTheNextIsParsed)
{
    if (!pageparse::pageMemoryIsLimited())
        GTEST_SKIP() << "a sanitizer build runs its pages without a memory limit";
    EXPECT_TRUE(innerTextOfUtf8Html(QByteArray("allocate unconfined"), stop()));
    EXPECT_FALSE(innerTextOfUtf8Html(QByteArray("allocate"), stop()));
    EXPECT_TRUE(innerTextOfUtf8Html(QByteArray("answer"), stop()));
    EXPECT_FALSE(test::hasChildProcesses());
}

// The caller ends only a process its parser's program forked: a program that names the caller
// itself, the program, or a descriptor that is no process gets a failed parse, and nothing is
// ended, nor any descriptor of it kept.
TEST_F(FakePageParser, OnlyAChildOfTheParsersProgramIsTakenAsThePagesProcess)
{
    setPageParserProgram(MISNAMING_PAGEPARSER);
    ASSERT_FALSE(innerTextOfUtf8Html(QByteArray("a pipe"), stop()));
    const pid_t server = pageParserProcess();
    const int descriptors = descriptorsOf(getpid());
    for (const char* named : { "the caller", "itself", "a pipe" }) {
        SCOPED_TRACE(named);
        EXPECT_FALSE(innerTextOfUtf8Html(QByteArray(named), stop()));
        EXPECT_EQ(pageParserProcess(), server);
        EXPECT_EQ(runningChildrenOf(getpid()), std::vector<pid_t> { server }) << "the program ended";
        EXPECT_EQ(descriptorsOf(getpid()), descriptors);
        EXPECT_EQ(htmlParsesRunning(), 0);
    }
}

// The real parser's page's process, in the middle of a long parse: confined, for good.
TEST(PageParserProcess, IsConfinedWhileItReadsThePage)
{
    std::atomic<bool> cancel { false };
    std::thread parse([&] {
        innerTextOfUtf8Html(deepPage(),
                            ParseStop { &cancel, std::chrono::steady_clock::now() + std::chrono::seconds(60) });
    });
    pid_t page = -1;
    EXPECT_TRUE(test::waitUntil([&] {
        const pid_t server = pageParserProcess();
        const std::vector<pid_t> pages = server > 0 ? runningPagesOf(server) : std::vector<pid_t>();
        page = pages.empty() ? -1 : pages[0];
        return page > 0 && linesOf(page, "status", "Seccomp:") == "Seccomp:\t2\n";
    }));
    EXPECT_EQ(linesOf(page, "status", "NoNewPrivs:"), "NoNewPrivs:\t1\n");
    const std::string limit = linesOf(page, "limits", "Max address space");
    if (pageparse::pageMemoryIsLimited()) {
        EXPECT_EQ(limit.find("unlimited"), std::string::npos) << limit;
    }
    cancel = true;
    parse.join();
    EXPECT_FALSE(test::hasChildProcesses());
}

// The parser answers a request of another format, or one cut short, with nothing at all.
TEST(PageParserRequest, ARequestOfAnotherFormatIsAnsweredWithNothing)
{
    const QByteArray page("<p>a</p>");
    const struct
    {
        const char* what;
        void (*change)(pageparse::RequestHead&);
        int status;
    } cases[] = {
        { "as asked", [](pageparse::RequestHead&) {}, 0 },
        { "another program", [](pageparse::RequestHead& head) { head.magic += 1; }, 2 },
        { "another version", [](pageparse::RequestHead& head) { head.version += 1; }, 2 },
        { "a page cut short", [](pageparse::RequestHead& head) { head.pageBytes += 1; }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pageparse::RequestHead request {};
        request.magic = pageparse::magic;
        request.version = pageparse::formatVersion;
        request.wanted = std::uint32_t(pageparse::Wanted::Text);
        request.deadline = pageparse::noDeadline;
        request.pageBytes = std::uint64_t(page.size());
        c.change(request);
        const int input = memfd_create("request", MFD_CLOEXEC);
        const int output = memfd_create("answer", MFD_CLOEXEC);
        ASSERT_GE(input, 0);
        ASSERT_GE(output, 0);
        ASSERT_EQ(write(input, &request, sizeof request), ssize_t(sizeof request));
        ASSERT_EQ(write(input, page.constData(), size_t(page.size())), page.size());
        lseek(input, 0, SEEK_SET);
        EXPECT_EQ(pageparse::servePageParse(input, output), c.status);
        EXPECT_EQ(lseek(output, 0, SEEK_CUR) > 0, c.status == 0) << "answered";
        close(input);
        close(output);
    }
}

} // namespace
} // namespace veldrin
