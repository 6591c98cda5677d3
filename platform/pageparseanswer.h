#pragma once

#include "htmlparse/parsestop.h"
#include "platform/innertext.h"
#include "platform/pageparse.h"

#include <QUrl>
#include <cstddef>
#include <optional>
#include <string_view>

// What the program makes of its parser's answer: read as input from outside, within one bound
// (pageparse::maxAnswerBytes) for all it costs, then made into the page the lookups read.
namespace veldrin {

// Where an answer's bytes come from, in order.
class AnswerSource
{
public:
    virtual ~AnswerSource() = default;

    // The next `size` bytes; false where they do not come (the answer ends early, or whoever
    // waits for it stops waiting).
    virtual bool read(void* into, std::size_t size) = 0;
};

// An answer that is whole in memory already.
class BytesSource final : public AnswerSource
{
public:
    explicit BytesSource(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    bool read(void* into, std::size_t size) override;

private:
    std::string_view m_bytes;
};

// The answer to a request for `wanted`. No value for one of another format or for another
// request, one whose head claims more than the bound, one cut short or with strings not ended,
// and where memory runs out. What is allocated grows with the bytes that arrive, never with what
// the head claims. The text is made well formed as it arrives: an unpaired surrogate, and a NUL
// (which no page's text holds: a browser drops it), become U+FFFD.
std::optional<ParseResult> readAnswer(AnswerSource& source, Wanted wanted);

// The page made of a parse's result: links made absolute (against a <base href> where the page
// has one, else `baseUrl`), the title's white space collapsed. No value once `stop` (where there
// is one) is reached on the way, a page can hold millions of links, each a URL to parse; nor
// where the text and facts with the links and title made of them cost more than the bound.
std::optional<HtmlPage> assembledPage(ParseResult result, const QUrl& baseUrl, const ParseStop* stop);

} // namespace veldrin
