#include "platform/innertext.h"

#include "htmlparse/childwork.h"
#include "htmlparse/pageparseserver.h"
#include "platform/pageparse.h"
#include "platform/pageparseanswer.h"

#include <new>
#include <utility>

namespace veldrin {

namespace {

std::atomic<int> parsesRunning { 0 };

// Counts itself among the running parses for as long as it lives.
struct RunningParse
{
    RunningParse() { parsesRunning.fetch_add(1); }
    ~RunningParse() { parsesRunning.fetch_sub(1); }
    RunningParse(const RunningParse&) = delete;
    RunningParse& operator=(const RunningParse&) = delete;
};

// Runs one parse, counted among the running ones while it lasts. One that runs out of memory is
// a failed parse (no value), never an exception out of the thread that asked for it.
template<class Parse> auto countedParse(const Parse& parse) -> decltype(parse())
{
    const RunningParse running;
    try {
        return parse();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The text the walker writes, straight into the string it gives.
class StringText final : public html::TextStorage
{
public:
    explicit StringText(QString& text)
        : m_text(text)
    {
    }

    char16_t* resize(std::size_t units) override
    {
        m_text.resize(qsizetype(units));
        return reinterpret_cast<char16_t*>(m_text.data());
    }

private:
    QString& m_text;
};

// Parses in this process, where nothing ends the parse early.
std::optional<ParseResult> parseHere(QByteArrayView utf8, Wanted wanted)
{
    ParseResult result;
    StringText text(result.text);
    std::optional<pageparse::ParsedPage> parsed
        = pageparse::parsePage(std::string_view(utf8.data(), size_t(utf8.size())), wanted, text);
    if (!parsed)
        return std::nullopt;
    result.text.squeeze();
    result.facts = std::move(parsed->facts);
    return result;
}

// The text of a parse; none where the parse gave none.
std::optional<QString> textOf(std::optional<ParseResult> result)
{
    if (!result)
        return std::nullopt;
    return std::move(result->text);
}

// The page of a parse, its links made absolute (assembledPage); none where the parse gave none.
std::optional<HtmlPage> pageOf(std::optional<ParseResult> result, const QUrl& baseUrl, const ParseStop* stop)
{
    if (!result)
        return std::nullopt;
    return assembledPage(std::move(*result), baseUrl, stop);
}

} // namespace

std::optional<QString> innerTextOfUtf8Html(QByteArrayView utf8, const ParseStop& stop)
{
    return countedParse([&] { return textOf(parseInChild(utf8, stop, Wanted::Text)); });
}

// Without a stop a parse ends only where memory runs out (or the parser fails): it then gives
// no text.
QString innerTextOfUtf8Html(QByteArrayView utf8)
{
    return innerTextOfUtf8Html(utf8, ParseStop {}).value_or(QString());
}

QString innerTextOfHtml(const QString& html)
{
    return innerTextOfUtf8Html(html.toUtf8());
}

std::optional<HtmlPage> parseUtf8HtmlPage(QByteArrayView utf8, const QUrl& baseUrl, const ParseStop& stop)
{
    return countedParse([&] { return pageOf(parseInChild(utf8, stop, Wanted::WholePage), baseUrl, &stop); });
}

HtmlPage parseUtf8HtmlPage(QByteArrayView utf8, const QUrl& baseUrl)
{
    return parseUtf8HtmlPage(utf8, baseUrl, ParseStop {}).value_or(HtmlPage {});
}

HtmlPage parseHtmlPage(const QString& html, const QUrl& baseUrl)
{
    return parseUtf8HtmlPage(html.toUtf8(), baseUrl);
}

QString innerTextOfUtf8HtmlInProcess(QByteArrayView utf8)
{
    return countedParse([&] { return textOf(parseHere(utf8, Wanted::Text)); }).value_or(QString());
}

HtmlPage parseUtf8HtmlPageInProcess(QByteArrayView utf8, const QUrl& baseUrl)
{
    return countedParse([&] { return pageOf(parseHere(utf8, Wanted::WholePage), baseUrl, nullptr); })
        .value_or(HtmlPage {});
}

int htmlParsesRunning()
{
    // A parse returns once it has what it wanted from its page's process, and has ended it
    // without waiting for the end: that process counts until it is seen gone.
    return parsesRunning.load() + processesEnding();
}

} // namespace veldrin
