#include "features/management/shared_content_state.h"

#include "data/message_search_repository.h"
#include "platform/clipboard.h"
#include "platform/url_opener.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

KeyedRowModel::Field urlField()
{
    return {"url", [](const QVariantMap& row) { return textOf(row, u"url"_s); }};
}

} // namespace

SharedContentState::SharedContentState(QObject* parent)
    : ServicesUser(parent),
      m_media({urlField(),
               {"isPicture",
                [](const QVariantMap& row) { return row.value(u"isPicture"_s).toBool(); }}}),
      m_links({
          urlField(),
          {"host",
           [](const QVariantMap& row) { return shared_content::linkHost(textOf(row, u"url"_s)); }},
          {"shortText",
           [](const QVariantMap& row) { return shared_content::shortLink(textOf(row, u"url"_s)); }},
      }),
      m_gifs({
          urlField(),
          {"isGif", [](const QVariantMap& row) { return textOf(row, u"type"_s) == u"gif"_s; }},
      })
{
}

void SharedContentState::start()
{
    // Nothing to read without a backend (a page shown before sign-in, or in a view test).
    if (m_started || !m_services.backend())
        return;
    m_started = true;
    load();
}

QCoro::Task<void> SharedContentState::load()
{
    QPointer<SharedContentState> self(this);
    const auto rows = co_await MessageSearchRepository(m_services).sharedContentRows(m_communityId);
    if (!self)
        co_return;
    if (!rows.ok()) {
        qCWarning(lcBackend).noquote()
            << "Error loading community content:" << rows.error().message;
        co_return;
    }
    show(shared_content::classify(rows.value()));
}

void SharedContentState::show(const shared_content::Lists& lists)
{
    m_media.setRows(lists.media);
    m_links.setRows(lists.links);
    m_gifs.setRows(lists.gifs);
    Q_EMIT loaded();
}

bool SharedContentState::openLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    UrlOpener* opener = m_services.urlOpener();
    if (!url.isValid() || url.scheme().isEmpty() || !opener)
        return false;
    return opener->open(url, UrlOpenMode::ExternalApplication);
}

void SharedContentState::share(const QString& address)
{
    if (Clipboard* clipboard = m_services.clipboard())
        clipboard->setText(address);
    else if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(address);
    Q_EMIT notice(u"Link copied to clipboard"_s);
}

} // namespace korvantis
