#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// What screen readers are given of a field whose text is a secret (a text field or input whose
// echo mode is not Normal). Qt 6.4 hands such a field's typed text to readers in the clear and
// blanks the name given with Accessible.name; with install() done, readers get instead the
// field's role, a password state, `PasswordReader.name`, its place and focus action, and as its
// value only the mask (one dot per character typed), never the text itself.
class PasswordReader : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PasswordReader is set on a password field as an attached property.")
    QML_ATTACHED(korvantis::PasswordReader)

    // What readers call the field.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    using QObject::QObject;

    static PasswordReader* qmlAttachedProperties(QObject* object);
    // Puts the readers' answer for password fields in place of Qt Quick's; once per process,
    // before the first window shows.
    static void install();

    QString name() const { return m_name; }
    void setName(const QString& name);

Q_SIGNALS:
    void nameChanged();

private Q_SLOTS:
    // Drops what readers were answered for the field, so that they ask again (as its echo mode
    // changes).
    void forgetReaderAnswer();

private:
    QString m_name;
};

} // namespace korvantis
