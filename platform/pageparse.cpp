#include "platform/pageparse.h"

#include "htmlparse/childwork.h"
#include "htmlparse/pageparseformat.h"
#include "platform/pageparseanswer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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
        pid_t pid; // its process
        std::chrono::steady_clock::time_point at;
    };

    // Hands `program` a request: its file, the caller's socket on which the program names the
    // page's process, the answer's pipe, and the page's end of its lifeline. No value where no
    // parser could be started, or none takes the request.
    std::optional<Asked> ask(const std::string& program, int request, int hello, int answer, int lifeline)
    {
        const std::lock_guard lock(m_mutex);
        const int fds[4] { request, hello, answer, lifeline };
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_pidfd >= 0 && (m_program != program || hasEnded(m_pidfd)))
                endLocked();
            if (m_pidfd < 0 && !startLocked(program))
                return std::nullopt;
            if (sendDescriptors(m_control, fds, 4))
                return Asked { m_started, m_pid, std::chrono::steady_clock::now() };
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

    // No page's process was named for the request by the stop: the program is ended where it
    // has not taken it for long, and the next page starts another. The pages it forked go on:
    // each ends with its own parse.
    void noWordOn(const Asked& asked)
    {
        const std::lock_guard lock(m_mutex);
        if (asked.server == m_started && std::chrono::steady_clock::now() - asked.at >= requestTakenWithin)
            endLocked();
    }

    // The program asked has named a page's process: it takes requests.
    void tookAPage(const Asked& asked) { m_lastTaking = asked.server; }

    // The program closed the request's socket without naming a page's process for it: it has
    // ended, or is ending (its socket for requests may close a moment after), or could not
    // fork. Another is started for the next page; one that ended before it named any page ends
    // so wherever it is started, and the user learns how it ended.
    void namedNone(const Asked& asked)
    {
        int pidfd = -1;
        {
            const std::lock_guard lock(m_mutex);
            if (asked.server != m_started || m_pidfd < 0)
                return;
            if (m_lastTaking == m_started) {
                endLocked();
                return;
            }
            pidfd = fcntl(m_pidfd, F_DUPFD_CLOEXEC, 0);
        }
        // A program alive is not waited for with the others' requests held up.
        const bool ended = pidfd >= 0 && hasEnded(pidfd, requestTakenWithin);
        if (pidfd >= 0)
            ::close(pidfd);
        const std::lock_guard lock(m_mutex);
        if (asked.server == m_started && m_pidfd >= 0) {
            if (ended)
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

    // A program that ended before it named any page's process ends so wherever it is started:
    // the user learns how it ended. Its socket closes a moment before its end shows.
    void reportEndedAtOnceLocked()
    {
        if (m_lastTaking != m_started && hasEnded(m_pidfd, requestTakenWithin))
            sayOnce("the page parser " + m_program + " ended at once, before it took a page: " + endOf(m_pid));
    }

    // Closing its socket ends the program by itself, once it has reaped the pages' processes
    // that ended (so their use of the machine is counted where it is reaped).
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

// The number after `key` at the start of a line of the small file `path`; -1 where there is
// none.
long numberAfter(const char* path, std::string_view key)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[2048];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    const std::string_view lines(text, size_t(got));
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string_view line = lines.substr(at, end - at);
        if (line.starts_with(key)) {
            text[at + line.size()] = '\0';
            char* after = nullptr;
            const long number = std::strtol(text + at + key.size(), &after, 10);
            return after != text + at + key.size() ? number : -1;
        }
        at = end + 1;
    }
    return -1;
}

// The parent of the process behind the pidfd `pidfd`, asked of the pidfd itself (Linux 6.13
// and later); -1 where the kernel cannot say so. A fiftieth of the time that reading the
// process's files takes, which a small page's parse would pay otherwise.
pid_t parentByPidfd(int pidfd)
{
    // The first form of the kernel's answer (PIDFD_GET_INFO in linux/pidfd.h), which later
    // kernels take as well.
    struct PidfdInfo
    {
        std::uint64_t mask;
        std::uint64_t cgroupId;
        std::uint32_t pid;
        std::uint32_t tgid;
        std::uint32_t ppid;
        std::uint32_t ids[8];
        std::uint32_t spare;
    };
    static_assert(sizeof(PidfdInfo) == 64);
    constexpr unsigned long getInfo = _IOWR(0xFF, 11, PidfdInfo);
    constexpr std::uint64_t wantPids = 1;
    PidfdInfo info {};
    info.mask = wantPids;
    if (ioctl(pidfd, getInfo, &info) != 0 || (info.mask & wantPids) == 0)
        return -1;
    return pid_t(info.ppid);
}

// Whether `pidfd` is a pidfd of a child of `parent`, or of a process reaped already, which
// nothing can reach through it. Any other descriptor is no pidfd, and nothing takes a signal
// through it. A process's number names it only until it is reaped: the number is read, its
// parent looked up, and then the process is seen to be there still.
bool namesAChildOf(int pidfd, pid_t parent)
{
    // 0 while the process is there (running or ended), ESRCH once it is reaped, EBADF for a
    // descriptor that is no pidfd.
    const auto signalled = [pidfd] {
        return syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 ? 0 : errno;
    };
    if (const int error = signalled(); error != 0)
        return error == ESRCH;
    // The pidfd itself says whose child its process is, where the kernel can: the process it
    // names cannot change under it.
    if (const pid_t itsParent = parentByPidfd(pidfd); itsParent > 0)
        return itsParent == parent;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", pidfd);
    const long pid = numberAfter(path, "Pid:");
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    const bool child = pid > 0 && numberAfter(path, "PPid:") == parent;
    const int after = signalled();
    return after == ESRCH || (after == 0 && child);
}

// The page's process, as the parser's program `asked` names it on `hello`: a pidfd of a child
// of that program, or -1 where none is named or the stop is reached. A stop that comes before
// the name leaves no page's process behind: the program is given the time any program has to
// take a request, and a page it names by then is ended at once. One that has not named it by
// then is ended itself (whatever it sent before its end is still read): a page it forked
// without naming it ends as this parse does, with its lifeline.
int namedPage(int hello, const ParserServer::Asked& asked, const ParseStop& stop)
{
    bool stopped = false;
    if (!awaitReadable(hello, stop)) {
        stopped = true;
        if (!awaitReadable(hello, ParseStop { nullptr, asked.at + requestTakenWithin })) {
            ParserServer::instance().noWordOn(asked);
            pollfd said { hello, POLLIN, 0 };
            if (poll(&said, 1, 0) != 1)
                return -1;
        }
    }
    int pidfd = -1;
    if (receiveDescriptors(hello, &pidfd, 1) != 1) {
        ParserServer::instance().namedNone(asked);
        return -1;
    }
    if (!namesAChildOf(pidfd, asked.pid)) { // nothing is done to a process not its own
        ::close(pidfd);
        return -1;
    }
    ParserServer::instance().tookAPage(asked);
    if (stopped) {
        endProcess(pidfd, -1);
        return -1;
    }
    return pidfd;
}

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
    // The page's process lives while this end is open, and no longer (servePageParses).
    int lifeline[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        reportUnhandedPage("pipe2", errno);
        return std::nullopt;
    }
    const OwnedFd lifelineHere(lifeline[1]);
    OwnedFd lifelineThere(lifeline[0]);

    ParserServer& server = ParserServer::instance();
    const std::optional<ParserServer::Asked> asked
        = server.ask(pageParserProgram(), request.get(), helloThere.get(), answerThere.get(), lifelineThere.get());
    if (!asked)
        return std::nullopt;
    // Only the parser's program and the page's process hold the other ends now.
    helloThere.reset();
    answerThere.reset();
    lifelineThere.reset();
    const int pidfd = namedPage(helloHere.get(), *asked, stop);
    if (pidfd < 0)
        return std::nullopt;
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
