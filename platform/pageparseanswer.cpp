#include "platform/pageparseanswer.h"

#include "htmlparse/pageparseformat.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace veldrin {

namespace {

using pageparse::AnswerHead;

// Whether an answer's head is one of this format, for what was asked, and claims no more than
// the bound.
bool fitsTheRequest(const AnswerHead& head, Wanted wanted)
{
    if (head.magic != pageparse::magic || head.version != pageparse::formatVersion
        || head.wanted != std::uint32_t(wanted) || pageparse::answerBytes(head) > pageparse::maxAnswerBytes)
        return false;
    return wanted == Wanted::WholePage || (head.hrefsBytes == 0 && head.baseHrefBytes == 0 && head.titleBytes == 0);
}

bool isNulEnded(const std::string& strings)
{
    return strings.empty() || strings.back() == '\0';
}

// What is read for an answer at first; after that, each step reads as much as has come so far.
constexpr std::uint64_t firstStepBytes = 64 * 1024;

// Reads `count` units into `into`, which grows with what has arrived (at most doubling it), so
// that a head's claim costs nothing until its bytes are there. `received(whole)` is told of each
// step.
template<class Units, class Received>
bool readGrowing(AnswerSource& source, Units& into, std::uint64_t count, const Received& received)
{
    using Unit = std::remove_reference_t<decltype(*into.data())>;
    std::uint64_t had = 0;
    while (had < count) {
        const std::uint64_t step = std::min(count - had, std::max(firstStepBytes / sizeof(Unit), had));
        into.reserve(decltype(into.size())(had + step)); // just this: resizing alone would round up
        into.resize(decltype(into.size())(had + step));
        if (!source.read(into.data() + had, step * sizeof(Unit)))
            return false;
        had += step;
        received(had == count);
    }
    return true;
}

// The facts are kept as they came: what is made of them reads them as UTF-8, where a fault is
// U+FFFD.
void keptAsTheyCame(bool) { }

// Makes `text` well formed from `from` on: an unpaired surrogate or a NUL becomes U+FFFD. A high
// surrogate at the end waits for what comes next, unless the text is `whole`. Where to go on.
qsizetype madeWellFormed(QString& text, qsizetype from, bool whole)
{
    const qsizetype size = text.size();
    if (from >= size)
        return from;
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = from;
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == 0 || QChar::isLowSurrogate(unit)) {
            units[i] = QChar::ReplacementCharacter;
        } else if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == size) {
                if (!whole)
                    return i;
                units[i] = QChar::ReplacementCharacter;
            } else if (QChar::isLowSurrogate(units[i + 1])) {
                ++i;
            } else {
                units[i] = QChar::ReplacementCharacter;
            }
        }
    }
    return i;
}

// What a string kept in a list costs besides its units: its place in the list, its head and
// what the allocator rounds up.
constexpr std::uint64_t perStringBytes = sizeof(QString) + 32;

// What a browser does to an href before parsing it: blanks and control characters at either
// end go, tabs and line ends inside go.
QString cleanedHref(const char* href)
{
    const QString raw = QString::fromUtf8(href);
    qsizetype begin = 0;
    qsizetype end = raw.size();
    while (begin < end && raw[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && raw[end - 1].unicode() <= 0x20)
        --end;
    QString cleaned;
    cleaned.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = raw[i];
        if (c != u'\t' && c != u'\n' && c != u'\r')
            cleaned.append(c);
    }
    return cleaned;
}

QString resolvedHref(const QUrl& base, const QString& href)
{
    QUrl resolved = base.resolved(QUrl(href, QUrl::TolerantMode));
    // An address that cannot be parsed is handed on as written, as a browser's href gives it.
    if (!resolved.isValid() || resolved.isEmpty())
        return href;
    // A browser gives a web address with no path its "/": "http://host" reads "http://host/".
    const QString scheme = resolved.scheme();
    if ((scheme == u"http" || scheme == u"https") && !resolved.host().isEmpty() && resolved.path().isEmpty())
        resolved.setPath(QStringLiteral("/"));
    return resolved.toString(QUrl::FullyEncoded);
}

bool isAsciiWhitespace(QChar qc)
{
    const char16_t c = qc.unicode();
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The title's text pieces, each NUL-ended, with runs of white space as one blank and none at
// either end.
QString collapsedTitle(const std::string& pieces)
{
    QString raw;
    for (const char* piece = pieces.c_str(); piece < pieces.c_str() + pieces.size(); piece += std::strlen(piece) + 1)
        raw.append(QString::fromUtf8(piece));
    QString collapsed;
    collapsed.reserve(raw.size());
    bool blank = false;
    for (const QChar c : std::as_const(raw)) {
        if (isAsciiWhitespace(c)) {
            blank = true;
            continue;
        }
        if (blank && !collapsed.isEmpty())
            collapsed.append(u' ');
        blank = false;
        collapsed.append(c);
    }
    return collapsed;
}

std::optional<ParseResult> readAnswerWithin(AnswerSource& source, Wanted wanted)
{
    AnswerHead head {};
    if (!source.read(&head, sizeof head) || !fitsTheRequest(head, wanted))
        return std::nullopt;
    ParseResult result;
    html::DocumentFacts& facts = result.facts;
    QString& text = result.text;
    qsizetype wellFormedTo = 0;
    std::uint64_t end = 0;
    if (!readGrowing(source, text, head.textUnits,
                     [&](bool whole) { wellFormedTo = madeWellFormed(text, wellFormedTo, whole); })
        || !readGrowing(source, facts.hrefs, head.hrefsBytes, keptAsTheyCame)
        || !readGrowing(source, facts.baseHref, head.baseHrefBytes, keptAsTheyCame)
        || !readGrowing(source, facts.titlePieces, head.titleBytes, keptAsTheyCame) || !source.read(&end, sizeof end)
        || end != pageparse::answerEnd || !isNulEnded(facts.hrefs) || !isNulEnded(facts.baseHref)
        || !isNulEnded(facts.titlePieces))
        return std::nullopt;
    facts.hasBaseHref = !facts.baseHref.empty();
    if (facts.hasBaseHref)
        facts.baseHref.pop_back();
    return result;
}

} // namespace

bool BytesSource::read(void* into, std::size_t size)
{
    if (size > m_bytes.size())
        return false;
    std::memcpy(into, m_bytes.data(), size);
    m_bytes.remove_prefix(size);
    return true;
}

std::optional<ParseResult> readAnswer(AnswerSource& source, Wanted wanted)
{
    try {
        return readAnswerWithin(source, wanted);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<HtmlPage> assembledPage(ParseResult result, const QUrl& baseUrl, const ParseStop* stop)
{
    const html::DocumentFacts& facts = result.facts;
    // What the page costs while it is made: the result as it is, then what is made of it.
    std::uint64_t cost = std::uint64_t(result.text.size()) * sizeof(QChar) + facts.hrefs.size() + facts.baseHref.size()
        + facts.titlePieces.size();
    const auto takes = [&cost](std::uint64_t bytes) {
        cost += bytes;
        return cost <= pageparse::maxAnswerBytes;
    };
    const auto links = qsizetype(std::count(facts.hrefs.begin(), facts.hrefs.end(), '\0'));
    // The title is made twice over, as it stands and collapsed, at most a unit for each byte.
    if (!takes(2 * sizeof(QChar) * facts.titlePieces.size()) || !takes(std::uint64_t(links) * perStringBytes))
        return std::nullopt;

    HtmlPage page;
    page.innerText = std::move(result.text);
    page.title = collapsedTitle(facts.titlePieces);
    QUrl base = baseUrl;
    if (facts.hasBaseHref) {
        const QUrl declared = baseUrl.resolved(QUrl(cleanedHref(facts.baseHref.c_str()), QUrl::TolerantMode));
        if (declared.isValid() && !declared.isEmpty())
            base = declared;
    }
    page.links.reserve(links);
    constexpr qsizetype linksPerStopCheck = 256;
    const char* href = facts.hrefs.c_str();
    const char* const end = href + facts.hrefs.size();
    for (qsizetype i = 0; href < end; ++i) {
        if (stop && i % linksPerStopCheck == 0 && stop->reached())
            return std::nullopt;
        QString link = resolvedHref(base, cleanedHref(href));
        if (!takes(std::uint64_t(link.size()) * sizeof(QChar)))
            return std::nullopt;
        page.links.append(std::move(link));
        href += std::strlen(href) + 1;
    }
    return page;
}

} // namespace veldrin
