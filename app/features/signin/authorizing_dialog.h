#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqml.h>

namespace korvantis {

// The stage list of AuthorizingDialog.qml and how each row looks against the current stage.
class AuthorizingDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList steps READ steps CONSTANT)
    Q_PROPERTY(QString step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY stepChanged)

public:
    enum class RowState { Done, Current, Waiting };
    Q_ENUM(RowState)

    using QObject::QObject;

    static QStringList steps();
    // The stage's position; 0 for any text outside the list, the empty text included.
    Q_INVOKABLE static int stepIndex(const QString& step);
    Q_INVOKABLE static korvantis::AuthorizingDialogState::RowState rowStateFor(int row,
                                                                               int current);
    // Rows two or more past the current one are dimmed.
    Q_INVOKABLE static qreal rowOpacityFor(int row, int current);

    QString step() const { return m_step; }
    void setStep(const QString& step);
    int currentIndex() const { return stepIndex(m_step); }

Q_SIGNALS:
    void stepChanged();

private:
    QString m_step;
};

} // namespace korvantis
