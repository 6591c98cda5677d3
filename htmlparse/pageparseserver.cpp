#include "htmlparse/pageparseserver.h"

#include "htmlparse/childwork.h"
#include "htmlparse/confinement.h"
#include "htmlparse/parsedhtml.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veldrin::pageparse {

namespace {

// A request file's content, mapped whole; empty where it cannot be.
class MappedFile
{
public:
    explicit MappedFile(int fd)
    {
        struct stat about;
        if (fstat(fd, &about) != 0 || about.st_size <= 0)
            return;
        void* mapped = mmap(nullptr, size_t(about.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED)
            return;
        m_bytes = std::string_view(static_cast<const char*>(mapped), size_t(about.st_size));
    }
    ~MappedFile()
    {
        if (!m_bytes.empty())
            munmap(const_cast<char*>(m_bytes.data()), m_bytes.size());
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return m_bytes; }

private:
    std::string_view m_bytes;
};

// The text in memory of the parser's own, which it never gives back: its process ends once the
// answer is sent. In huge pages where the system gives them: every page of a process that has
// just begun is new to it, and costs a fault of its own where it is not one of a few large
// ones.
class HeapText final : public html::TextStorage
{
public:
    HeapText() = default;
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
    ~HeapText() override
    {
        if (m_units)
            munmap(m_units, m_bytes);
    }

    char16_t* resize(std::size_t units) override
    {
        constexpr std::size_t pageBytes = 4096;
        const std::size_t bytes
            = (std::max<std::size_t>(units, 1) * sizeof(char16_t) + pageBytes - 1) & ~(pageBytes - 1);
        if (bytes <= m_bytes)
            return m_units;
        void* grown = m_units ? mremap(m_units, m_bytes, bytes, MREMAP_MAYMOVE)
                              : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        madvise(grown, bytes, MADV_HUGEPAGE);
        m_units = static_cast<char16_t*>(grown);
        m_bytes = bytes;
        return m_units;
    }

    const char16_t* units() const { return m_units; }

private:
    char16_t* m_units = nullptr;
    std::size_t m_bytes = 0;
};

// Has the process killed at `deadline` (steady-clock nanoseconds). Its caller ends it at the
// stop; this holds where the caller is held up. A timer costs the parse nothing, where looking
// at the clock as it goes would cost it a fiftieth of its time.
bool endsAt(std::int64_t deadline)
{
    sigevent kill {};
    kill.sigev_notify = SIGEV_SIGNAL;
    kill.sigev_signo = SIGKILL;
    timer_t timer;
    if (timer_create(CLOCK_MONOTONIC, &kill, &timer) != 0)
        return false;
    itimerspec at {};
    at.it_value.tv_sec = time_t(std::max<std::int64_t>(deadline, 1) / 1000000000);
    at.it_value.tv_nsec = long(std::max<std::int64_t>(deadline, 1) % 1000000000);
    return timer_settime(timer, TIMER_ABSTIME, &at, nullptr) == 0;
}

// The answer: its head, the parts, and the end that shows it whole, written straight from where
// the parse left them. False where the caller is gone.
bool sendAnswer(int answer, Wanted wanted, const HeapText& text, const ParsedPage& page)
{
    const html::DocumentFacts& facts = page.facts;
    AnswerHead head {};
    head.magic = magic;
    head.version = formatVersion;
    head.wanted = std::uint32_t(wanted);
    head.textUnits = page.textUnits;
    head.hrefsBytes = facts.hrefs.size();
    head.baseHrefBytes = facts.hasBaseHref ? facts.baseHref.size() + 1 : 0;
    head.titleBytes = facts.titlePieces.size();
    const auto bytesOf = [](const void* start, std::size_t size) {
        return std::string_view(static_cast<const char*>(start), size);
    };
    return writeParts(answer,
                      { bytesOf(&head, sizeof head), bytesOf(text.units(), head.textUnits * sizeof(char16_t)),
                        bytesOf(facts.hrefs.data(), head.hrefsBytes),
                        bytesOf(facts.baseHref.c_str(), head.baseHrefBytes), // with its NUL
                        bytesOf(facts.titlePieces.data(), head.titleBytes), bytesOf(&answerEnd, sizeof answerEnd) });
}

// What the answer for `page` takes as it crosses, as answerBytes counts it.
std::uint64_t bytesToSend(const ParsedPage& page)
{
    const html::DocumentFacts& facts = page.facts;
    return page.textUnits * sizeof(char16_t) + facts.hrefs.size() + (facts.hasBaseHref ? facts.baseHref.size() + 1 : 0)
        + facts.titlePieces.size();
}

} // namespace

std::optional<ParsedPage> parsePage(std::string_view utf8, Wanted wanted, html::TextStorage& text)
{
    const html::ParsedHtml parsed(utf8);
    const std::optional<std::size_t> units = html::renderBody(parsed, utf8.size(), text);
    if (!units)
        return std::nullopt;
    ParsedPage page { *units, {} };
    if (wanted == Wanted::WholePage)
        page.facts = html::collectFacts(parsed);
    return page;
}

namespace {

// The parser's work for one request; `confined`, the process gives up all it does not need for
// it (confinement.h) once it has its request in hand and before it reads the page.
int serveRequest(int request, int answer, bool confined)
{
    const MappedFile file(request);
    const std::string_view bytes = file.bytes();
    RequestHead head {};
    if (bytes.size() < sizeof head)
        return 2;
    std::memcpy(&head, bytes.data(), sizeof head);
    const std::string_view page = bytes.substr(sizeof head);
    if (head.magic != magic || head.version != formatVersion
        || (head.wanted != std::uint32_t(Wanted::Text) && head.wanted != std::uint32_t(Wanted::WholePage))
        || head.pageBytes != page.size())
        return 2;
    if (head.deadline != noDeadline && !endsAt(head.deadline))
        return 1;
    const char* failedCall = nullptr;
    if (confined && !confineToPage(answer, head.pageBytes, &failedCall)) {
        // Every page fails alike then (an old kernel, or a filter of the system's that refuses
        // the call): the user learns why no page is read.
        dprintf(STDERR_FILENO,
                "veldrin-pageparse: a page's process could not confine itself: %s: %s; its page is not read\n",
                failedCall, std::strerror(errno));
        return 1;
    }
    const Wanted wanted = Wanted(head.wanted);
    HeapText text;
    std::optional<ParsedPage> parsed;
    try {
        parsed = parsePage(page, wanted, text);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // What the caller would refuse is not sent: links copied into every paragraph after an open
    // one grow with the paragraphs times the link.
    if (!parsed || bytesToSend(*parsed) > maxAnswerBytes)
        return 1;
    const bool sent = sendAnswer(answer, wanted, text, *parsed);
    // The caller, woken by the answer, goes on before the rest of this process's work, which it
    // does not wait for (giving back the page and the text, and the process's end): on a busy
    // CPU that work would otherwise run first.
    sched_yield();
    return sent ? 0 : 1;
}

} // namespace

int servePageParse(int request, int answer)
{
    return serveRequest(request, answer, false);
}

int serveConfinedPageParse(int request, int answer)
{
    return serveRequest(request, answer, true);
}

namespace {

// The first thing a page's process does: it ends the moment its caller's end of `lifeline`
// closes, and with it the caller's every descriptor of the pipe. That is when the parse that
// asked for the page ends, whichever way it ends, and when the program ends, however it ends:
// the kernel closes a killed program's descriptors too, and the pipe then signals the page's
// process, which has it sent SIGKILL. Its parser's program is not in this: it may end, or be
// replaced, while the page goes on.
int servePageIn(int request, int answer, int lifeline, int (*servePage)(int, int))
{
    if (fcntl(lifeline, F_SETOWN, getpid()) != 0 || fcntl(lifeline, F_SETSIG, SIGKILL) != 0
        || fcntl(lifeline, F_SETFL, O_ASYNC) != 0)
        return 1;
    pollfd closed { lifeline, 0, 0 };
    if (poll(&closed, 1, 0) != 0) // closed before it was watched, or unwatchable
        return 1;
    return servePage(request, answer);
}

void reapEnded()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) { }
}

// A small page of the usual kind, parsed by a spare before its page comes: the code and data a
// parse uses, and the stack, are then in the spare's own pages, and the page that comes finds
// them so, instead of taking a fault for each (a process just forked has none of its own).
constexpr std::string_view warmUpPage
    = "<html><head><meta charset=\"utf-8\"><title>t</title><style>p{}</style><script>x</script></head><body>"
      "<h1>a</h1><p>b&nbsp;&lt;<a href=\"/x?a=1&amp;b=2\">c</a><font color=red>d</font><br>"
      "<div class=r><img src=/i.gif> e<span>f</span></div><table border=1><tr><td>g</td><td>h</td></tr></table>"
      "<ul><li>i<li>j</ul><pre>k\n l</pre><b>\u4e2d</b><!-- m --></body></html>";

[[gnu::noinline]] void touchStack()
{
    volatile char room[16 * 1024];
    for (std::size_t at = 0; at < sizeof room; at += 4096)
        room[at] = 0;
}

void warmUp()
{
    touchStack();
    html::prepareForOneParse();
    HeapText text;
    try {
        (void)parsePage(warmUpPage, Wanted::WholePage, text);
    } catch (const std::bad_alloc&) {
    }
}

// What a spare is called while it waits, so that whoever looks at the program's processes can
// tell it from a page's: it has read no page, and never will but the one it is handed.
constexpr const char* spareName = "veldrin-spare";
constexpr const char* pageName = "veldrin-page";

// A page's process forked before its page comes: the fork, and the faults of a process just
// forked, are paid while the program waits for a request instead of by the page that comes.
// It takes one request, on a socket of its own, and serves it as a process forked for it would;
// then it ends. It never takes a second: the program hands it one and sends nothing more.
class Spare
{
public:
    Spare() = default;
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
    ~Spare() { drop(); }

    bool ready() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Opened as it was forked, before it could be reaped: it is the spare's for sure. The caller
    // takes it over (and closes it); -1 where none could be had, or none waits.
    int pidfd() { return std::exchange(m_pidfd, -1); }

    // Forks one where none waits. `programOnly` are the program's descriptors, which the child
    // closes; `mask`, the signals it blocks.
    void fork(pid_t server, const std::vector<int>& programOnly, const sigset_t& mask, int (*servePage)(int, int))
    {
        if (ready())
            return;
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        // Named a spare from its first moment: the program takes the name for the fork.
        char programName[16] {};
        prctl(PR_GET_NAME, programName);
        prctl(PR_SET_NAME, spareName);
        const pid_t pid = ::fork();
        if (pid != 0)
            prctl(PR_SET_NAME, programName);
        if (pid == 0) {
            sigprocmask(SIG_SETMASK, &mask, nullptr);
            for (const int fd : programOnly)
                ::close(fd);
            ::close(ends[0]);
            _exit(waitForPage(server, ends[1], servePage));
        }
        ::close(ends[1]);
        if (pid < 0) {
            ::close(ends[0]);
            return;
        }
        m_pid = pid;
        m_pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        m_socket = ends[0];
    }

    // Hands the waiting spare the request's descriptors: the program's end of its socket, which
    // the program keeps until the page's process has ended, or -1 where it is gone. Either way
    // the spare is the program's no longer. (A Unix socket closed while descriptors it sent are
    // on their way has the kernel look for cycles of sockets, in a worker of its own: the end is
    // closed once they have long arrived.)
    int hand(const int* fds, int count)
    {
        const bool handed = ready() && sendDescriptors(m_socket, fds, count);
        const int socket = std::exchange(m_socket, -1);
        if (!handed && m_pid > 0)
            kill(m_pid, SIGKILL); // a spare that cannot take its page takes none
        drop();
        if (handed)
            return socket;
        if (socket >= 0)
            ::close(socket);
        return -1;
    }

    // The spare has ended before it had a page (`pid` is reaped): the next is forked anew.
    void ended(pid_t pid)
    {
        if (pid == m_pid)
            drop();
    }

private:
    // In the spare: while it waits it ends with the program (its socket closes with the
    // program, and it is killed with it); once it has its page, its page's lifeline alone ends
    // it (servePageIn), whatever becomes of the program.
    static int waitForPage(pid_t server, int socket, int (*servePage)(int, int))
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server)
            return 0;
        // Warmed up only where its page has not come yet: on a machine too busy for the spare
        // to get ahead, it would only make the page wait.
        pollfd asked { socket, POLLIN, 0 };
        if (poll(&asked, 1, 0) == 0)
            warmUp();
        int fds[3];
        if (receiveDescriptors(socket, fds, 3) != 3)
            return 0;
        ::close(socket); // nothing more comes, and the page has no word for the program
        prctl(PR_SET_PDEATHSIG, 0);
        prctl(PR_SET_NAME, pageName);
        return servePageIn(fds[0], fds[1], fds[2], servePage);
    }

    void drop()
    {
        if (m_socket >= 0)
            ::close(m_socket); // a spare still waiting ends by itself
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        m_socket = -1;
        m_pidfd = -1;
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_socket = -1; // the program's end of the spare's socket
};

} // namespace

int servePageParses(int control, int (*servePage)(int request, int answer))
{
    // Ended pages' processes are reaped as they end, and counted in this process's children's
    // use of the machine, where whoever reaps it finds them.
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &childEnded, &before);
    const int ended = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
    if (ended < 0)
        return 1;
    const pid_t server = getpid();
    // A spare is forked as soon as the last one is handed a page where this program has more
    // than one CPU to run on: it is made beside the page being parsed. On one, it is forked once
    // no page's process of this program runs, so that it takes no time from a page being
    // parsed. A request that finds none has a process forked for it there and then.
    cpu_set_t cpus;
    const bool oneCpu = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
    Spare spare;
    std::vector<std::pair<pid_t, int>> pages; // each page's process running, and its socket
    // The descriptors a process forked from here closes: the program's, among them the sockets
    // to the pages' processes handed requests before.
    const auto programOnly = [&] {
        std::vector<int> fds { control, ended };
        for (const auto& page : pages) {
            if (page.second >= 0)
                fds.push_back(page.second);
        }
        return fds;
    };
    const auto forkSpare = [&] {
        if (!spare.ready())
            spare.fork(server, programOnly(), before, servePage);
    };
    forkSpare();
    for (;;) {
        pollfd ready[2] { { control, POLLIN, 0 }, { ended, POLLIN, 0 } };
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (ready[1].revents != 0) {
            signalfd_siginfo signal;
            while (::read(ended, &signal, sizeof signal) > 0) { }
            for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;) {
                spare.ended(pid);
                const auto page = std::find_if(pages.begin(), pages.end(),
                                               [pid](const auto& running) { return running.first == pid; });
                if (page != pages.end()) {
                    if (page->second >= 0)
                        ::close(page->second);
                    pages.erase(page);
                }
            }
        }
        if (ready[0].revents != 0) {
            int fds[4];
            const int received = receiveDescriptors(control, fds, 4);
            if (received < 0) { // the caller is gone, or done with this program
                reapEnded();
                return 0;
            }
            if (received == 4) {
                // What the page's process is handed: the request, the answer's pipe, its lifeline.
                const int handed[3] { fds[0], fds[2], fds[3] };
                pid_t page = spare.pid();
                int pidfd = spare.pidfd();
                const int socket = spare.hand(handed, 3);
                if (socket >= 0) {
                    pages.emplace_back(page, socket);
                } else {
                    // No spare waits (pages asked for at once, or one after the other on a busy
                    // CPU), or it ended: the page has a process forked for it there and then,
                    // which takes the request as it is.
                    if (pidfd >= 0)
                        ::close(pidfd);
                    const std::vector<int> closed = programOnly();
                    page = fork();
                    if (page == 0) {
                        sigprocmask(SIG_SETMASK, &before, nullptr);
                        for (const int fd : closed)
                            ::close(fd);
                        ::close(fds[1]);
                        prctl(PR_SET_NAME, pageName);
                        _exit(servePageIn(fds[0], fds[2], fds[3], servePage));
                    }
                    pidfd = page > 0 ? int(syscall(SYS_pidfd_open, page, 0)) : -1;
                    if (page > 0)
                        pages.emplace_back(page, -1);
                }
                // The caller hears which process is its page's from this program, never from
                // the page, and takes only a child of this program: the page cannot name another
                // process for it to end. A page that cannot be named to its caller, or whose
                // caller is gone, is ended here. Where no process can be had, the caller finds
                // its socket closed without a word.
                if (page > 0 && (pidfd < 0 || !sendDescriptors(fds[1], &pidfd, 1)))
                    kill(page, SIGKILL);
                if (pidfd >= 0)
                    ::close(pidfd);
            }
            for (int i = 0; i < received; ++i)
                ::close(fds[i]);
        }
        if (pages.empty() || !oneCpu)
            forkSpare();
    }
}

} // namespace veldrin::pageparse
