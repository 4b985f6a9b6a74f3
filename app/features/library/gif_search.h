#pragma once

#include "utils/community_list_model.h"
#include "utils/giphy_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// One GIF or sticker search: the answer of the latest request as a model, with a loading flag.
// Rows are keyed by position, as an answer may repeat an id. Roles: row, key, url, previewUrl,
// stillUrl, fixedWidthUrl (the picture of a grid) and type.
class GifSearch : public QObject
{
    Q_OBJECT
    // Known to QML as a property's type; made and owned by the state that shows it.
    QML_ANONYMOUS
    Q_PROPERTY(korvantis::KeyedRowModel* results READ results CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit GifSearch(QObject* parent = nullptr);

    KeyedRowModel* results() { return &m_results; }
    bool loading() const { return m_loading; }
    // The GIPHY item at `row` (id, url, preview_url, still_url, fixed_width_url, type); empty
    // outside the list.
    QVariantMap item(int row) const;

    // Empties the list and asks giphy for the trending list when the query is blank, else for a
    // search of the query as typed. A request still running is dropped.
    void search(const GiphyService& giphy, const QString& query, bool stickers);
    // Drops a request still running and empties the list.
    void clear();

    // Coroutine form, awaited by tests.
    QCoro::Task<void> _search(GiphyService giphy, QString query, bool stickers);

Q_SIGNALS:
    void loadingChanged();

private:
    void setLoading(bool loading);

    KeyedRowModel m_results;
    bool m_loading = false;
    // Numbers the requests: only the latest one shows its answer.
    quint64 m_serial = 0;
};

} // namespace korvantis
