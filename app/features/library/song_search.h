#pragma once

#include "utils/community_list_model.h"
#include "utils/itunes_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// One song search: the songs of the latest request as a model, with a loading flag. Rows are
// keyed by position, as an answer may repeat a song. Roles: row, key, name, artist, cover,
// previewUrl, hasPreview, and the fields its owner adds (computed from the row, whose "song" is
// the song).
class SongSearch : public QObject
{
    Q_OBJECT
    // Known to QML as a property's type; made and owned by the state that shows it.
    QML_ANONYMOUS
    Q_PROPERTY(korvantis::KeyedRowModel* results READ results CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    // What the list shows while a request runs.
    enum class WhileLoading { Nothing, LastAnswer };

    explicit SongSearch(QList<KeyedRowModel::Field> extraFields = {}, QObject* parent = nullptr);

    KeyedRowModel* results() { return &m_results; }
    bool loading() const { return m_loading; }
    // The song at `row` (id, name, artist, cover_url, preview_url); empty outside the list.
    QVariantMap song(int row) const;
    QVariantList songs() const;
    static QVariantMap mapOf(const ItunesService::Song& song);

    // Shows what `request` answers, unless a later request or setSongs came first.
    QCoro::Task<void> show(QCoro::Task<QList<ItunesService::Song>> request,
                           WhileLoading whileLoading = WhileLoading::Nothing);
    // Shows these songs (maps as song() gives) and drops a request still running.
    void setSongs(const QVariantList& songs);
    // Replaces the song at `row`; outside the list nothing happens.
    void setSong(int row, const QVariantMap& song);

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
