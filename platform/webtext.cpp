/*
 * Turns a page's GBK bytes into its visible text by decoding them to UTF-8 and then parsing under
 * a stop. GetWebText fetches first and parses after, with both under one deadline. prepareForPages
 * warms the parser and decoder up with a tiny page of its own.
 */
#include "platform/webtext.h"

#include "platform/pageparse.h"
#include "platform/textcodec.h"

namespace veldrin {

std::optional<QString> pageTextOfGbk(QByteArray body, const ParseStop& stop)
{
    const QByteArray utf8 = decodeGbkToUtf8(body);
    // Frees the GBK bytes before the parse, so only the UTF-8 copy stays alive while the tree is
    // built.
    body = QByteArray();
    return innerTextOfUtf8Html(utf8, stop);
}

QString pageTextOfGbk(QByteArray body)
{
    return pageTextOfGbk(std::move(body), ParseStop {}).value_or(QString());
}

void prepareForPages()
{
    startPageParser();
    prepareGbkDecoding();
    ParseStop stop;
    stop.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    (void)pageTextOfGbk(QByteArrayLiteral("<p>.</p>"), stop);
}

WebText GetWebText(const QString& url, const FetchLimits& limits)
{
    ParseStop stop;
    // The deadline is set before the fetch, so parsing gets only what is left of totalTimeout.
    stop.deadline = std::chrono::steady_clock::now() + limits.totalTimeout;
    HttpRequestOptions options;
    options.limits = limits;
    options.formContentType = true;
    HttpResponse response = httpGet(url, options);
    if (!response.ok)
        return WebText { false, {}, response.error, response.status };
    std::optional<QString> text = pageTextOfGbk(std::move(response.body), stop);
    if (!text)
        return WebText { false, {}, stop.reached() ? timedOutError() : unparsedPageError(), response.status };
    return WebText { true, std::move(*text), {}, response.status };
}

} // namespace veldrin
