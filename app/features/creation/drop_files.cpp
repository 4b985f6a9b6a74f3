/*
 * Keeps the picked files as rows of a keyed model and hands them out as plain maps. A pick is
 * turned into paths, measured against the kinds already held, and appended as complete rows. Later
 * edits find a row by index but write it back by its id.
 */
#include "drop_files.h"

#include "features/creation/drop_file_rules.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The reader captures its own copy of the key, so a lookup does not depend on the name pointer.
KeyedRowModel::Field plain(const char* name)
{
    const QString key = QString::fromLatin1(name);
    return {name, [key](const QVariantMap& row) { return row.value(key); }};
}

} // namespace

DropFilesState::DropFilesState(QObject* parent)
    : QObject(parent), m_files({plain("path"), plain("filename"), plain("url"), plain("kind"),
                                plain("iconName"), plain("title"), plain("uploadFailed")})
{
}

void DropFilesState::addPicked(const QVariantList& picked)
{
    QStringList paths;
    for (const QVariant& entry : picked) {
        const QUrl url = entry.toUrl();
        // A plain path has no file scheme, so it is taken as the string it came as.
        paths.append(url.isLocalFile() ? url.toLocalFile() : entry.toString());
    }
    QList<dropfiles::Kind> held;
    // Held kinds are worked out again from the paths by the same rule applyPick() uses, so old and
    // new files are counted alike.
    for (const QVariant& row : m_files.rows())
        held.append(dropfiles::kindOf(row.toMap().value(u"path"_s).toString()));
    const dropfiles::PickOutcome outcome = dropfiles::applyPick(held, paths);
    for (const QString& message : outcome.refusals)
        Q_EMIT refused(message);
    if (outcome.kept.isEmpty())
        return;
    QVariantList rows = m_files.rows();
    for (const QString& path : outcome.kept) {
        const QString name = QFileInfo(path).fileName();
        // The counter goes up before use and never back: ids start at "1", and a removed row's id
        // is not given to a later file.
        rows.append(QVariantMap{
            {u"id"_s, QString::number(++m_nextId)},
            {u"path"_s, path},
            {u"filename"_s, name},
            {u"url"_s, QUrl::fromLocalFile(path)},
            {u"kind"_s, dropfiles::kindName(dropfiles::kindOf(path))},
            {u"iconName"_s, dropfiles::iconOf(name)},
            {u"title"_s, QString()},
            {u"uploadFailed"_s, false},
        });
    }
    m_files.setRows(rows);
    Q_EMIT pickedFilesChanged();
}

void DropFilesState::remove(int index)
{
    // The guard sits here as well as in any view, so a removal during publishing has no effect.
    if (m_dropping || index < 0 || index >= m_files.count())
        return;
    m_files.removeKeyedRow(m_files.get(index).value(u"id"_s).toString());
    Q_EMIT pickedFilesChanged();
}

void DropFilesState::updateRow(int index, const QString& field, const QVariant& value)
{
    if (index < 0 || index >= m_files.count())
        return;
    QVariantMap row = m_files.get(index);
    // Writing an equal value stops here and leaves the model untouched.
    if (row.value(field) == value)
        return;
    row.insert(field, value);
    m_files.updateKeyedRow(row.value(u"id"_s).toString(), row);
}

void DropFilesState::setTitle(int index, const QString& title)
{
    updateRow(index, u"title"_s, title);
}

void DropFilesState::setUploadFailed(int index, bool failed)
{
    updateRow(index, u"uploadFailed"_s, failed);
}

QVariantList DropFilesState::pickedFiles() const
{
    QVariantList files;
    for (const QVariant& value : m_files.rows()) {
        const QVariantMap row = value.toMap();
        files.append(QVariantMap{{u"path"_s, row.value(u"path"_s)},
                                 {u"filename"_s, row.value(u"filename"_s)},
                                 {u"title"_s, row.value(u"title"_s)}});
    }
    return files;
}

} // namespace korvantis
