#include "platform/pageparse.h"

#include "htmlparse/childwork.h"
#include "htmlparse/pageparseformat.h"
#include "platform/pageparseanswer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace veldrin {

namespace {

using pageparse::RequestHead;

// The answer as its page's process writes it, while the caller watches the stop.
class ChildAnswer final : public AnswerSource
{
public:
    ChildAnswer(ChildWork& child, const ParseStop& stop)
        : m_child(child)
        , m_stop(stop)
    {
    }

    bool read(void* into, std::size_t size) override { return m_child.read(into, size, m_stop); }

private:
    ChildWork& m_child;
    const ParseStop& m_stop;
};

constexpr const char* parserName = "veldrin-pageparse";

// The parser named by setPageParserProgram, which may be called before main(), and what was said
// on the standard error about it.
struct NamedProgram
{
    std::mutex mutex;
    std::string program; // guarded by mutex
    std::set<std::string> said; // guarded by mutex
};

NamedProgram& namedProgram()
{
    static NamedProgram named;
    return named;
}

std::string besideThisProgram(const char* name)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string beside(path, size_t(length));
    const size_t slash = beside.rfind('/');
    if (slash == std::string::npos)
        return {};
    beside.resize(slash + 1);
    return beside + name;
}

// Says `line` on the standard error, once while the same parser is named: a parser that cannot
// be started, or pages that cannot be handed to it, leave the program reading no page, and its
// user should learn why, once for each cause, however many pages meet it.
void sayOnce(std::string line)
{
    NamedProgram& named = namedProgram();
    {
        const std::lock_guard lock(named.mutex);
        if (!named.said.insert(line).second)
            return;
    }
    line = "veldrin: " + line + '\n';
    std::fputs(line.c_str(), stderr);
}

// The error of `call` in words; a kernel without the pidfd calls is named for what it lacks.
std::string failedCall(const char* call, int error)
{
    std::string said = std::string(call) + ": " + std::strerror(error);
    if (error == ENOSYS && std::strncmp(call, "pidfd", 5) == 0)
        said += " (it needs Linux 5.3 or later, and no system call filter that refuses it)";
    return said;
}

void reportUnstartedParser(const std::string& program, const char* call, int error)
{
    sayOnce("could not start the page parser " + program + ": " + failedCall(call, error));
}

// A page that never reached the parser: the parser was not at fault.
void reportUnhandedPage(const char* call, int error)
{
    sayOnce("could not hand a page to the page parser: " + failedCall(call, error));
}

// How a process that has ended, and is not reaped yet, ended.
std::string endOf(pid_t pid)
{
    siginfo_t ended {};
    if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != pid)
        return "its end unknown";
    if (ended.si_code == CLD_EXITED)
        return "exit status " + std::to_string(ended.si_status);
    return "killed by signal " + std::to_string(ended.si_status) + " (" + strsignal(ended.si_status) + ')';
}

// A descriptor closed when it goes out of scope, unless handed on.
class OwnedFd
{
public:
    explicit OwnedFd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~OwnedFd() { reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

// How soon a running parser's program takes a request: a fork of a small process. One that has
// not, this long after it was asked and by the stop of the parse that asked, takes no more.
constexpr std::chrono::milliseconds requestTakenWithin { 100 };

// How long the parser's program is given to end by itself when it is done with (endPageParser):
// it reaps what has ended and leaves at once.
constexpr std::chrono::milliseconds endingByItselfWithin { 100 };

// A larger pipe lets a large page's text cross in fewer turns; where the system refuses, the
// usual size only costs more of them.
constexpr int answerPipeBytes = 1024 * 1024;
// A page this small has an answer that fits the pipe's usual 64 KiB (some four bytes of text and
// links for a byte of the page): its pipe is not grown, which would cost a small page a part in a
// hundred of its parse.
constexpr std::size_t answerPipeGrownFrom = 12 * 1024;

// The parser's program while it runs (servePageParses): started for the first page, and again
// where it has ended, takes no requests, or another program was named. Safe from any thread. A
// process forked from this one starts a parser of its own, and leaves this one's alone.
class ParserServer
{
public:
    static ParserServer& instance()
    {
        // Never destroyed: a worker thread may still ask as the program ends.
        static ParserServer* server = new ParserServer;
        return *server;
    }

    struct Asked
    {
        std::uint64_t server; // which of the programs started was asked
        std::chrono::steady_clock::time_point at;
    };

    // Hands `program` a request: its file, the caller's socket for the page's process to say
    // which process it is, the answer's pipe. No value where no parser could be started, or
    // none takes the request.
    std::optional<Asked> ask(const std::string& program, int request, int hello, int answer)
    {
        const std::lock_guard lock(m_mutex);
        const int fds[3] { request, hello, answer };
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_pidfd >= 0 && (m_program != program || hasEnded(m_pidfd)))
                endLocked();
            if (m_pidfd < 0 && !startLocked(program))
                return std::nullopt;
            if (sendDescriptors(m_control, fds, 3))
                return Asked { m_started, std::chrono::steady_clock::now() };
            if (errno != EAGAIN) // not only slow: its end of the socket is closed
                reportEndedAtOnceLocked();
            endLocked(); // it takes no more requests: another is started
        }
        return std::nullopt;
    }

    // Starts `program` where none runs, or another one does.
    void start(const std::string& program)
    {
        const std::lock_guard lock(m_mutex);
        if (m_pidfd >= 0 && (m_program != program || hasEnded(m_pidfd)))
            endLocked();
        if (m_pidfd < 0)
            startLocked(program);
    }

    // No page's process answered the request by the stop: the program is ended where it has
    // not taken it for long, and the next page starts another.
    void noWordOn(const Asked& asked)
    {
        const std::lock_guard lock(m_mutex);
        if (asked.server == m_started && std::chrono::steady_clock::now() - asked.at >= requestTakenWithin)
            endLocked();
    }

    // A page's process of the program asked has announced itself: the program takes requests.
    void tookAPage(const Asked& asked) { m_lastTaking = asked.server; }

    // No page's process announced itself for the request, before its stop: where the program
    // asked has ended, without taking a page, it is reported and ended here.
    void noPageProcessFor(const Asked& asked)
    {
        int pidfd = -1;
        {
            const std::lock_guard lock(m_mutex);
            if (asked.server != m_started || m_pidfd < 0 || m_lastTaking == m_started)
                return;
            pidfd = fcntl(m_pidfd, F_DUPFD_CLOEXEC, 0);
        }
        // A program alive is not waited for with the others' requests held up.
        const bool ended = pidfd >= 0 && hasEnded(pidfd, requestTakenWithin);
        if (pidfd >= 0)
            ::close(pidfd);
        const std::lock_guard lock(m_mutex);
        if (ended && asked.server == m_started && m_pidfd >= 0) {
            reportEndedAtOnceLocked();
            endLocked();
        }
    }

    pid_t process()
    {
        const std::lock_guard lock(m_mutex);
        return m_pid;
    }

    void end()
    {
        const std::lock_guard lock(m_mutex);
        endLocked(endingByItselfWithin);
    }

private:
    ParserServer()
    {
        pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                       [] {
                           ParserServer& self = instance();
                           if (self.m_pidfd >= 0) {
                               ::close(self.m_control);
                               ::close(self.m_pidfd);
                           }
                           self.m_pidfd = -1;
                           self.m_pid = -1;
                           self.m_control = -1;
                           self.m_mutex.unlock();
                       });
    }

    bool startLocked(const std::string& program)
    {
        if (program.empty()) {
            sayOnce(std::string("could not start the page parser ") + parserName
                    + ": the program's own folder is unknown");
            return false;
        }
        int control[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) {
            reportUnstartedParser(program, "socketpair", errno);
            return false;
        }
        StartFailure failure;
        const std::optional<StartedProcess> started = startProcess(program, { program }, control[1], -1, &failure);
        ::close(control[1]);
        if (!started) {
            ::close(control[0]);
            reportUnstartedParser(program, failure.call, failure.error);
            return false;
        }
        m_program = program;
        m_pid = started->pid;
        m_pidfd = started->pidfd;
        m_control = control[0];
        ++m_started;
        return true;
    }

    // A program that ended before any page's process of it announced itself ends so wherever it
    // is started: the user learns how it ended. Its socket closes a moment before its end shows.
    void reportEndedAtOnceLocked()
    {
        if (m_lastTaking != m_started && hasEnded(m_pidfd, requestTakenWithin))
            sayOnce("the page parser " + m_program + " ended at once, before it took a page: " + endOf(m_pid));
    }

    // Closing its socket ends the program by itself, and the pages' processes with it, once it
    // has reaped those that ended (so their use of the machine is counted where it is reaped).
    // Given `grace` to do so, else killed at once: one that takes no requests would only hold
    // its caller up.
    void endLocked(std::chrono::milliseconds grace = {})
    {
        if (m_pidfd < 0)
            return;
        ::close(m_control);
        endProcess(m_pidfd, m_pid, grace);
        m_pidfd = -1;
        m_pid = -1;
        m_control = -1;
    }

    std::mutex m_mutex;
    std::string m_program;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_control = -1;
    std::uint64_t m_started = 0; // how many programs were started
    std::atomic<std::uint64_t> m_lastTaking { 0 }; // the last program a page's process announced itself from
};

} // namespace

std::optional<ParseResult> parseInChild(QByteArrayView utf8, const ParseStop& stop, Wanted wanted)
{
    if (stop.reached())
        return std::nullopt;
    // The page's process cannot see a later cancel; it is ended for it. The deadline it keeps
    // itself as well, in case its caller is held up.
    RequestHead head {};
    head.magic = pageparse::magic;
    head.version = pageparse::formatVersion;
    head.wanted = std::uint32_t(wanted);
    head.deadline = stop.deadline == std::chrono::steady_clock::time_point::max()
        ? pageparse::noDeadline
        : std::chrono::duration_cast<std::chrono::nanoseconds>(stop.deadline.time_since_epoch()).count();
    head.pageBytes = std::uint64_t(utf8.size());
    const OwnedFd request(memoryFileOf({ std::string_view(reinterpret_cast<const char*>(&head), sizeof head),
                                         std::string_view(utf8.data(), size_t(utf8.size())) }));
    if (request.get() < 0) {
        reportUnhandedPage("its request file", errno);
        return std::nullopt;
    }
    int hello[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hello) != 0) {
        reportUnhandedPage("socketpair", errno);
        return std::nullopt;
    }
    OwnedFd helloHere(hello[0]);
    OwnedFd helloThere(hello[1]);
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) {
        reportUnhandedPage("pipe2", errno);
        return std::nullopt;
    }
    OwnedFd answerHere(answer[0]);
    OwnedFd answerThere(answer[1]);
    if (qsizetype(answerPipeGrownFrom) < utf8.size())
        fcntl(answerThere.get(), F_SETPIPE_SZ, answerPipeBytes);

    ParserServer& server = ParserServer::instance();
    const std::optional<ParserServer::Asked> asked
        = server.ask(pageParserProgram(), request.get(), helloThere.get(), answerThere.get());
    if (!asked)
        return std::nullopt;
    // Only the page's process holds the other ends now: where it ends, they close.
    helloThere.reset();
    answerThere.reset();
    int pidfd = -1;
    if (!awaitReadable(helloHere.get(), stop) || receiveDescriptors(helloHere.get(), &pidfd, 1) != 1) {
        if (stop.reached())
            server.noWordOn(*asked);
        else
            server.noPageProcessFor(*asked);
        return std::nullopt;
    }
    server.tookAPage(*asked);
    ChildWork child(pidfd, answerHere.release());
    ChildAnswer source(child, stop);
    std::optional<ParseResult> result = readAnswer(source, wanted);
    child.end();
    return result;
}

std::string pageParserProgram()
{
    NamedProgram& named = namedProgram();
    const std::lock_guard lock(named.mutex);
    if (!named.program.empty())
        return named.program;
    // Where a copy of the program stands without its parser, pages cannot be read; no other
    // folder is looked in, where a parser of another build, or of someone else, could stand.
    static const std::string beside = besideThisProgram(parserName);
    return beside;
}

pid_t pageParserProcess()
{
    return ParserServer::instance().process();
}

void startPageParser()
{
    ParserServer::instance().start(pageParserProgram());
}

void endPageParser()
{
    ParserServer::instance().end();
}

void setPageParserProgram(const std::string& program)
{
    NamedProgram& named = namedProgram();
    const std::lock_guard lock(named.mutex);
    named.program = program;
    named.said.clear();
}

} // namespace veldrin
