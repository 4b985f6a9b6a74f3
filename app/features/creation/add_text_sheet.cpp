/*
 * Looks up links at two moments: while text is typed, to fill a preview, and once more when the
 * finished text becomes a layer. Typing restarts a one-shot timer; its timeout runs checkUrl(),
 * which starts fetchPreview() for a new link. m_fetchingLink names the request whose answer still
 * counts, so overlapping fetches may finish in any order. The layer maker shares no state with the
 * preview.
 */
#include "add_text_sheet.h"

#include "features/creation/link_rules.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace korvantis {

AddTextSheetState::AddTextSheetState(QObject* parent) : QObject(parent)
{
    m_linkTimer.setSingleShot(true);
    m_linkTimer.setInterval(LinkCheckDelayMs);
    connect(&m_linkTimer, &QTimer::timeout, this, [this] { checkUrl(m_pendingText); });
}

void AddTextSheetState::setDetectLinks(bool on)
{
    if (on == m_detectLinks)
        return;
    m_detectLinks = on;
    Q_EMIT detectLinksChanged();
    // One call serves both directions: with detection off, checkUrl() sees an empty link and ends
    // in clearLink().
    checkUrl(m_pendingText);
}

void AddTextSheetState::textEdited(const QString& text)
{
    m_pendingText = text;
    if (m_open)
        m_linkTimer.start();
}

void AddTextSheetState::close()
{
    m_open = false;
    m_linkTimer.stop();
}

void AddTextSheetState::reset()
{
    m_linkTimer.stop();
    m_pendingText.clear();
    m_open = true;
    // Blanking m_fetchingLink matters here: m_open is true again, so the link comparison alone
    // rejects a late answer from the previous opening.
    clearLink();
    if (!m_detectLinks) {
        m_detectLinks = true;
        Q_EMIT detectLinksChanged();
    }
}

void AddTextSheetState::clearLink()
{
    m_fetchingLink.clear();
    if (!m_linkPreview && !m_fetching)
        return;
    m_linkPreview.reset();
    m_fetching = false;
    Q_EMIT linkChanged();
}

void AddTextSheetState::checkUrl(const QString& value)
{
    if (!m_open)
        return;
    const QString link = m_detectLinks ? links::detectLinkUrl(value) : QString();
    if (link.isEmpty()) {
        clearLink();
        return;
    }
    // The same link is not fetched twice while its preview is shown or its fetch runs. After a
    // fetch without a result neither holds, so the next check tries again.
    if (m_linkPreview && m_linkPreview->value(u"url"_s).toString() == link)
        return;
    if (m_fetching && m_fetchingLink == link)
        return;
    m_fetching = true;
    m_linkPreview.reset();
    m_fetchingLink = link;
    Q_EMIT linkChanged();
    // The fields are set before this call because the coroutine starts running at once and
    // compares its link with m_fetchingLink.
    fetchPreview(link);
}

QCoro::Task<void> AddTextSheetState::fetchPreview(QString link)
{
    QPointer<AddTextSheetState> self(this);
    const std::optional<QVariantMap> metadata = co_await m_fetcher.fetch(link);
    // The self test must come first, since the other two read members of an object that may have
    // been destroyed during the wait.
    if (!self || !m_open || link != m_fetchingLink)
        co_return;
    m_fetchingLink.clear();
    m_fetching = false;
    m_linkPreview = metadata;
    Q_EMIT linkChanged();
}

// ---------------------------------------------------------------------------------------------

TextLayerMaker::TextLayerMaker(QObject* parent) : QObject(parent) {}

void TextLayerMaker::make(const QVariantMap& answer, const QString& fallbackFont,
                          const QVariant& fallbackColor)
{
    // _make() takes its arguments by value, as it can outlive this call and the references passed
    // in.
    _make(answer, fallbackFont, fallbackColor);
}

QCoro::Task<void> TextLayerMaker::_make(QVariantMap answer, QString fallbackFont,
                                        QVariant fallbackColor)
{
    const QString body = answer.value(u"text"_s).toString().trimmed();
    if (body.isEmpty())
        co_return;
    const bool storyMode = answer.value(u"storyMode"_s, false).toBool();
    const QString storyTitle = answer.value(u"storyTitle"_s).toString().trimmed();
    const QString linkUrl =
        answer.value(u"detectLinks"_s).toBool() ? links::detectLinkUrl(body) : QString();
    const bool isLink = !linkUrl.isEmpty();

    std::optional<QVariantMap> metadata;
    if (isLink) {
        Q_EMIT linkFetchStarted();
        QPointer<TextLayerMaker> self(this);
        metadata = co_await m_fetcher.fetch(linkUrl);
        if (!self)
            co_return;
    }

    QString text = body;
    // Story mode wins over a link's title, and the body then travels as storyBody. A link without
    // metadata keeps its body as text and still counts as a link.
    if (storyMode)
        text = storyTitle.isEmpty() ? u"Prompt"_s : storyTitle;
    else if (metadata && !metadata->value(u"title"_s).isNull())
        text = metadata->value(u"title"_s).toString();
    const QVariant color =
        isLink ? QVariant(QColor(0xB6, 0xE8, 0xFF)) : answer.value(u"color"_s, fallbackColor);
    Q_EMIT made({
        {u"text"_s, text},
        {u"fontFamily"_s, answer.value(u"font"_s, fallbackFont)},
        {u"color"_s, color},
        {u"fontSize"_s, 48},
        {u"x"_s, 0.5},
        {u"y"_s, 0.5},
        {u"scale"_s, 1.0},
        {u"rotation"_s, 0.0},
        {u"isLink"_s, isLink},
        {u"linkMetadata"_s, metadata ? QVariant(*metadata) : QVariant()},
        {u"isBold"_s, answer.value(u"bold"_s, false)},
        {u"showLinkBg"_s, answer.value(u"showLinkBg"_s, true)},
        {u"customLinkName"_s, answer.value(u"customLinkName"_s, QString())},
        {u"storyMode"_s, storyMode},
        {u"storyBody"_s, storyMode ? QVariant(body) : QVariant()},
        {u"storyTitle"_s, storyMode ? QVariant(storyTitle) : QVariant()},
    });
}

} // namespace korvantis
