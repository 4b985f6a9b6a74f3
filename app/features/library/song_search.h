#pragma once

#include "features/library/picker_search.h"
#include "utils/itunes_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantMap>

namespace korvantis {

// One song search. Items are songs as ItunesService gives them (id, name, artist, cover_url,
// preview_url); roles: name, artist, cover, previewUrl, hasPreview and the fields its owner adds.
class SongSearch : public korvantis::PickerSearch
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    // What the list shows while a request runs.
    enum class WhileLoading { Nothing, LastAnswer };

    explicit SongSearch(QList<KeyedRowModel::Field> extraFields = {}, QObject* parent = nullptr);

    static QVariantMap mapOf(const ItunesService::Song& song);

    // Shows what `request` answers, unless a later request or setItems came first.
    QCoro::Task<void> show(QCoro::Task<QList<ItunesService::Song>> request,
                           WhileLoading whileLoading = WhileLoading::Nothing);
};

} // namespace korvantis
