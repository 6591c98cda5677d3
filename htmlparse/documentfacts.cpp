/*
 * Walks the document depth first with its own stack of (node, next child index) pairs, filling
 * DocumentFacts as elements come up in document order. Only elements are descended into, and a
 * <noscript> subtree is passed over whole. The first <title> is only remembered during the walk;
 * titlePiecesOf reads its text once the walk is done.
 */
#include "htmlparse/documentfacts.h"

#include <cstring>
#include <utility>
#include <vector>

namespace veldrin::html {

namespace {

// The title element's text as it stands in the page, each piece of it NUL-ended.
std::string titlePiecesOf(const GumboNode* title)
{
    std::string pieces;
    const GumboVector* children = &title->v.element.children;
    for (unsigned i = 0; i < children->length; ++i) {
        const GumboNode* child = childAt(children, i);
        // Only direct text and white-space children count; each is appended with its NUL (strlen +
        // 1), so "a" then "b" give "a\0b\0".
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            pieces.append(child->v.text.text, std::strlen(child->v.text.text) + 1);
    }
    return pieces;
}

} // namespace

DocumentFacts collectFacts(const ParsedHtml& parsed)
{
    DocumentFacts facts;
    const GumboNode* document = parsed.document();
    if (!document)
        return facts;
    const GumboNode* title = nullptr;
    std::vector<std::pair<const GumboNode*, unsigned>> stack { { document, 0u } };
    while (!stack.empty()) {
        // These references point into the stack's last element: they are read before the push
        // below, which may move the stack's storage.
        auto& [node, next] = stack.back();
        const GumboVector* children = childrenOf(node);
        if (next >= children->length) {
            stack.pop_back();
            continue;
        }
        // The index is advanced in place, so the frame resumes after this child once the child's
        // subtree is done.
        const GumboNode* child = childAt(children, next++);
        if (child->type != GUMBO_NODE_ELEMENT)
            continue;
        if (child->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            switch (child->v.element.tag) {
            case GUMBO_TAG_A:
            case GUMBO_TAG_AREA:
                if (const char* href = attributeValue(child, "href"))
                    facts.hrefs.append(href, std::strlen(href) + 1);
                break;
            case GUMBO_TAG_BASE:
                // Only the first <base> with an href is kept; later ones are ignored.
                if (const char* href = attributeValue(child, "href"); href && !facts.hasBaseHref) {
                    facts.hasBaseHref = true;
                    facts.baseHref = href;
                }
                break;
            case GUMBO_TAG_TITLE:
                if (!title)
                    title = child;
                break;
            case GUMBO_TAG_NOSCRIPT:
                // Skipping the push leaves everything inside <noscript> unread.
                continue;
            default:
                break;
            }
        }
        // Non-HTML elements such as SVG are pushed too, so HTML links and titles inside them are
        // still found.
        stack.emplace_back(child, 0u);
    }
    if (title)
        facts.titlePieces = titlePiecesOf(title);
    return facts;
}

} // namespace veldrin::html
