#pragma once

#include "htmlparse/documentfacts.h"
#include "htmlparse/innertextwalker.h"
#include "htmlparse/pageparseformat.h"

#include <cstddef>
#include <optional>
#include <string_view>

// The page parser's side: what it makes of a page and how it answers a request. No Qt here: the
// parser's program links only this, gumbo and the C++ library.
namespace veldrin::pageparse {

// What the parser makes of a page besides the text it writes into its storage.
struct ParsedPage
{
    std::size_t textUnits = 0; // the body's text, as long as the storage was left
    html::DocumentFacts facts; // only for a whole page
};

// Parses `utf8`: the body's text into `text` and, for a whole page, the document's facts. No
// value where the parse ran out of memory. Nothing stops it on the way: the parser's process,
// which does this for each request, is ended at the stop; the fuzz targets do it in their own.
std::optional<ParsedPage> parsePage(std::string_view utf8, Wanted wanted, html::TextStorage& text);

// The parser's work for one request: reads it from the file `request` (its head, then the
// page), parses, and writes the answer to `answer`. The process is killed at the request's
// deadline, where it has one. The exit status: 2 for a request of another format or cut short,
// 1 for a page that could not be parsed; both are answered with nothing.
int servePageParse(int request, int answer);

// The same in a page's process of its own, which confines itself (confinement.h) once it has its
// request in hand, before it reads the page: what the parser's program does for each page.
int serveConfinedPageParse(int request, int answer);

// The parser's program: takes requests from `control`, one message each with four descriptors
// (the request file, a Unix socket to the caller, the answer's pipe, and the read end of a pipe
// whose write end only the caller holds), and serves each in a process forked for that page
// alone, whose pidfd it sends the caller on the socket, and which runs `servePage` on the
// request and the answer's pipe. The program starts once, and a page costs a fork of this small
// process instead of the start of a program; the fork is made before the page comes (a spare,
// which warms itself up with a small page of its own while it waits, and is handed one request,
// never a second). No page's process sees another's page. A page's
// process ends when its caller closes its end of the last pipe (the caller's parse ended, or
// the caller's process did), not with this program: this program may be ended, or stop taking
// requests, and the pages it forked go on. Ends, with its status, once the other end of
// `control` is closed: the caller's process is gone.
int servePageParses(int control, int (*servePage)(int request, int answer) = &serveConfinedPageParse);

} // namespace veldrin::pageparse
